#pragma once

#include <QString>

namespace paperwork {

// The school as its paperwork names it, and the paper receipts are printed on: group [School]
// of Duepost.ini in the data folder (Name, Address, ReceiptPaper = A5 or 80mm,
// AskPaymentMethod = true when every payment asks how it was paid).
struct SchoolSettings {
    enum class ReceiptPaper { A5, Roll80mm };

    QString name;
    QString address;
    ReceiptPaper receiptPaper = ReceiptPaper::A5;
    bool askPaymentMethod = false;

    // Reads the file without creating it; the program's name stands for a school without one.
    static SchoolSettings load(const QString& dataFolder);
};

}  // namespace paperwork
