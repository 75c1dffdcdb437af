#pragma once

#include <QString>

// The fields of one record-list row that the actions work on.
struct ListRow {
    QString IDNo;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    QString ParentName;
    QString ContactNo;
    QString Gender;
    QString YearName;     // billing view only
    QString GradeName;    // billing view only
    QString SectionName;  // billing view only
    QString DataField1;
    QString DataField2;

    bool isEmpty() const { return IDNo.isEmpty(); }
    QString nameKey() const { return LastName + FirstName + MiddleName; }
};
