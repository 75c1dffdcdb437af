/*
 * Writes and reads compressed backups through zstd streaming. compressFile writes a skippable
 * frame holding the Description text, then one checksummed frame of the source read in 1 MB
 * blocks. decompressFile feeds every frame back out and requires the last one to end whole.
 * isCompressed and descriptionOf read only the first bytes, so listing backups decompresses
 * nothing. Both writers create their target through openNew, finish through flushToDisk, and
 * report progress in bytes of input read.
 */
#include "backup/compression.h"

#include <zstd.h>

#include <QFile>
#include <QtEndian>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace backup {

namespace {

// A zstd frame begins with this number; a skippable frame with one of sixteen that differ in
// the last four bits, and the decoder and the zstd tool pass over it.
constexpr quint32 FrameMagic = 0xFD2FB528u;
// describe always writes this exact value; isCompressed accepts any of the sixteen skippable
// values by masking off the low four bits.
constexpr quint32 SkippableMagic = 0x184D2A50u;
constexpr quint32 SkippableMask = 0xFFFFFFF0u;
// descriptionOf refuses a skippable frame whose text does not begin with this line, so a frame
// written by another program is not read as a description.
const QByteArray DescriptionHead = QByteArrayLiteral("Duepost backup 1\n");

// Level 1 with one worker: the worker compresses while this thread reads the next block, and
// level 1 keeps up with the disk; a higher level costs seconds for a few percent less.
constexpr int Level = 1;
constexpr int Workers = 1;
// Bytes read per step; it also sets how often progress is reported and the cancel flag is looked
// at.
constexpr qint64 Block = 1 << 20;

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// The 8-byte header holds the magic and then the length of the text alone (both little-endian),
// which is what a decoder skips by; the text is key=value lines that descriptionOf parses back.
QByteArray describe(const Description& d)
{
    QByteArray text = DescriptionHead;
    text += "students=" + QByteArray::number(d.students) + '\n';
    text += "bills=" + QByteArray::number(d.bills) + '\n';
    text += "schema=" + QByteArray::number(d.schemaVersion) + '\n';
    text += "size=" + QByteArray::number(d.size) + '\n';
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(SkippableMagic, frame.data());
    qToLittleEndian<quint32>(quint32(text.size()), frame.data() + 4);
    return frame + text;
}

// Opens a new file for the owner's eyes only, before any byte is in it.
QString openNew(QFile& file)
{
    // A leftover of an earlier run is removed first so that NewOnly can succeed; NewOnly then
    // fails if the file appears again before the open.
    QFile::remove(file.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    // Set right after creation, before any data is written.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

bool write(QFile& file, const void* data, size_t size)
{
    // A short write counts as a failure; callers report the file's errorString.
    return file.write(static_cast<const char*>(data), qint64(size)) == qint64(size);
}

// Flushes Qt's buffer and then the system's: the file counts as written once on the disk.
QString flushToDisk(QFile& file)
{
    if (!file.flush())
        return file.errorString();
#ifdef Q_OS_UNIX
    // On Unix the system's buffer is forced out too; elsewhere only Qt's buffer is flushed.
    if (::fsync(file.handle()) != 0)
        return QStringLiteral("the disk did not take the data");
#endif
    // Closed only on success; on an error the QFile's destructor closes it.
    file.close();
    return {};
}

void report(CopyProgress* progress, qint64 done, qint64 total)
{
    if (progress) {
        progress->bytesTotal = total;
        progress->bytesDone = done;
    }
}

}  // namespace

// A file that cannot be opened or is shorter than four bytes counts as not compressed, and
// listBackups then treats it as a plain database copy.
bool isCompressed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return false;
    const quint32 magic = qFromLittleEndian<quint32>(head.constData());
    return magic == FrameMagic || (magic & SkippableMask) == SkippableMagic;
}

std::optional<Description> descriptionOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(8);
    // Only the one magic that describe writes is accepted here, not the other fifteen skippable
    // values.
    if (head.size() != 8 || qFromLittleEndian<quint32>(head.constData()) != SkippableMagic)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(head.constData() + 4);
    // The cap keeps a foreign or damaged frame from making this read a large block.
    if (length > 4096)
        return std::nullopt;
    const QByteArray text = file.read(length);
    if (!text.startsWith(DescriptionHead))
        return std::nullopt;
    Description d;
    for (const QByteArray& line : text.mid(DescriptionHead.size()).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines without '=' (such as the empty piece after the final newline) are skipped, unknown
        // keys are ignored, and missing keys keep their -1; a value that is not a number voids the
        // whole description.
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        bool ok = false;
        const qint64 value = line.mid(equals + 1).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (key == "students")
            d.students = int(value);
        else if (key == "bills")
            d.bills = int(value);
        else if (key == "schema")
            d.schemaVersion = int(value);
        else if (key == "size")
            d.size = value;
    }
    return d;
}

QString compressFile(const QString& from, const QString& to, const Description& description,
                     CopyProgress* progress)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QFile target(to);
    if (QString error = openNew(target); !error.isEmpty())
        return error;
    const QByteArray head = describe(description);
    if (!write(target, head.constData(), size_t(head.size())))
        return target.errorString();

    std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
    if (!cctx)
        return QStringLiteral("out of memory");
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, Level);
    // The checksum lets decompressFile's decoder verify each frame.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    // Without threads in the library the work stays on this thread.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_nbWorkers, Workers);
    const qint64 total = source.size();
    // The frame header then carries the size the source had when reading began.
    ZSTD_CCtx_setPledgedSrcSize(cctx.get(), quint64(total));

    QByteArray in(Block, Qt::Uninitialized);
    QByteArray out(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    qint64 done = 0;
    report(progress, 0, total);
    for (;;) {
        if (progress && progress->cancelled())
            return cancelledText();
        const qint64 read = source.read(in.data(), Block);
        if (read < 0)
            return source.errorString();
        done += read;
        // A block is last when the read is empty or the count reaches the starting size. For
        // example, with 2.5 MB the third read brings done to total, so it is sent with ZSTD_e_end
        // and no empty read follows. With an empty file the first read gives 0 and ends the frame
        // at once.
        const bool last = read == 0 || done >= total;
        ZSTD_inBuffer input{in.constData(), size_t(read), 0};
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        for (;;) {
            ZSTD_outBuffer output{out.data(), size_t(out.size()), 0};
            const size_t left = ZSTD_compressStream2(cctx.get(), &output, &input, mode);
            if (ZSTD_isError(left))
                return QString::fromUtf8(ZSTD_getErrorName(left));
            if (!write(target, out.constData(), output.pos))
                return target.errorString();
            // With ZSTD_e_end the loop runs until the library reports nothing left to flush (0).
            // With ZSTD_e_continue it stops once the input is consumed, since output may stay held
            // in the context until the next call.
            if (last ? left == 0 : input.pos == input.size)
                break;
        }
        report(progress, done, total);
        if (last)
            break;
    }
    // The count read differs from the size taken at the start when the file changed during
    // reading.
    if (done != total)
        return QStringLiteral("the file changed while it was compressed");
    return flushToDisk(target);
}

QString decompressFile(const QString& from, const QString& to, CopyProgress* progress)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QFile target(to);
    if (QString error = openNew(target); !error.isEmpty())
        return error;
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    if (!dctx)
        return QStringLiteral("out of memory");

    const qint64 total = source.size();
    QByteArray in(Block, Qt::Uninitialized);
    QByteArray out(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    qint64 done = 0;
    // 0 once a frame is whole; anything else while a frame is under way.
    size_t pending = 1;
    // Set once any decompressed byte comes out; a file holding only the description frame gives
    // none and is refused below.
    bool anyFrame = false;
    report(progress, 0, total);
    for (;;) {
        if (progress && progress->cancelled())
            return cancelledText();
        const qint64 read = source.read(in.data(), Block);
        if (read < 0)
            return source.errorString();
        // An empty read is the end of the file; the last ZSTD_decompressStream result says whether
        // the final frame ended whole.
        if (read == 0)
            break;
        done += read;
        ZSTD_inBuffer input{in.constData(), size_t(read), 0};
        // The decoder takes a frame's last byte only once it has given out all of the frame:
        // input used up means nothing is held back.
        while (input.pos < input.size) {
            ZSTD_outBuffer output{out.data(), size_t(out.size()), 0};
            pending = ZSTD_decompressStream(dctx.get(), &output, &input);
            if (ZSTD_isError(pending))
                return QStringLiteral("the compressed data is damaged (%1)")
                    .arg(QString::fromUtf8(ZSTD_getErrorName(pending)));
            anyFrame = anyFrame || output.pos > 0;
            if (!write(target, out.constData(), output.pos))
                return target.errorString();
        }
        report(progress, done, total);
    }
    // A nonzero pending means the last frame stopped midway.
    if (pending != 0 || !anyFrame)
        return QStringLiteral("the compressed file is cut short");
    return flushToDisk(target);
}

}  // namespace backup
