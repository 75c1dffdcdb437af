#pragma once

#include <QString>
#include <optional>

#include "backup/online_copy.h"

// A backup is kept compressed: a year of them fits where a month of whole copies did. The file
// is an ordinary zstd stream (the `zstd` tool opens it), led by a skippable frame that
// describes the copy, so that the list of backups needs no decompression.
namespace backup {

// What a compressed backup says of itself.
struct Description {
    int students = -1;
    int bills = -1;
    int schemaVersion = -1;
    qint64 size = -1;  // of the database file, decompressed
};

// Whether the file begins as a zstd stream does (with a frame or a skippable frame).
bool isCompressed(const QString& path);

// The description at the head of a compressed backup, or nothing (not compressed, made by
// another program, unreadable).
std::optional<Description> descriptionOf(const QString& path);

// Compresses the file at from into a new file at to, owner-only from its first byte, with the
// description in front, flushed to the disk. progress (bytesDone, bytesTotal) follows the
// input read; its cancel flag ends the work. Gives an error, or an empty text; on an error
// to may remain, for the caller to remove.
QString compressFile(const QString& from, const QString& to, const Description& description,
                     CopyProgress* progress = nullptr);

// Decompresses the backup at from into a new file at to, owner-only, flushed to the disk. Every
// frame's checksum is checked, and a stream cut short is an error. progress follows the input.
QString decompressFile(const QString& from, const QString& to, CopyProgress* progress = nullptr);

}  // namespace backup
