#pragma once

#include "paperwork/reports.h"
#include "paperwork/school_settings.h"
#include "platform/dialogs.h"

// The paperwork laid out for paper: each a print job whose document the print preview, the
// printer and the PDF output share.
namespace paperwork {

// A list's document, painted row by row, opened with the school and the title as the
// rich-text ones are.
std::shared_ptr<PagedReport> headedReport(const SchoolSettings& school, const QString& title);

PrintJob receiptJob(const Receipt& receipt, const SchoolSettings& school);
PrintJob collectionsJob(const Collections& collections, const SchoolSettings& school);
PrintJob statementJob(const Statement& statement, const SchoolSettings& school);
// `shown` says which filters the list was made for, in words.
PrintJob outstandingJob(const Outstanding& outstanding, const SchoolSettings& school,
                        const QString& shown);

}  // namespace paperwork
