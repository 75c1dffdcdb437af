#include "browse/record_list_cells.h"

#include <array>

namespace browse {

namespace {

enum Field {
    LastName,
    FirstName,
    MiddleName,
    Gender,
    ParentName,
    ContactNo,
    YearName,
    GradeName,
    SectionName,
};

// A cell's lines break at a line feed followed by a carriage return.
constexpr QStringView NL = u"\n\r";

// A text joined from literal pieces and fields, written once at its full length: the list
// keeps the texts of every row it has shown or searched. A null field makes the whole text
// null, as joining with a null does in SQL, where these texts were first made.
class Joined {
public:
    explicit Joined(const QVariantList& fields) : fields_(fields) {}

    Joined& operator<<(QStringView piece)
    {
        add(piece);
        return *this;
    }
    Joined& operator<<(Field field)
    {
        if (const QString* value = hold(field))
            add(*value);
        return *this;
    }
    // The last characters of a field, or all of it when it is shorter.
    Joined& lastCharacters(Field field, int count)
    {
        const QString* value = hold(field);
        if (!value)
            return *this;
        qsizetype start = value->size();
        for (; count > 0 && start > 0; --count) {
            --start;
            // A character outside the basic plane is one character in two code units.
            if (start > 0 && value->at(start).isLowSurrogate() &&
                value->at(start - 1).isHighSurrogate())
                --start;
        }
        add(QStringView(*value).sliced(start));
        return *this;
    }

    QString take() const
    {
        if (null_)
            return {};
        QString text;
        text.reserve(length_);
        for (int i = 0; i < pieces_; ++i)
            text.append(piece_[i]);
        return text;
    }

private:
    void add(QStringView piece)
    {
        Q_ASSERT(pieces_ < MaxPieces);
        piece_[pieces_++] = piece;
        length_ += piece.size();
    }
    // Keeps a field's text for the pieces that show it; null when the field is null.
    const QString* hold(Field field)
    {
        if (field >= fields_.size() || fields_.at(field).isNull()) {
            null_ = true;
            return nullptr;
        }
        Q_ASSERT(held_ < MaxFields);
        QString& value = value_[held_++];
        value = fields_.at(field).toString();
        return &value;
    }

    static constexpr int MaxPieces = 16;
    static constexpr int MaxFields = 6;
    const QVariantList& fields_;
    std::array<QStringView, MaxPieces> piece_;
    std::array<QString, MaxFields> value_;
    int pieces_ = 0;
    int held_ = 0;
    qsizetype length_ = 0;
    bool null_ = false;
};

QString studentCell(int column, const QVariantList& fields)
{
    Joined cell(fields);
    switch (column) {
        case DataField1Column:
            cell << u" " << LastName << u", " << FirstName << u" (" << MiddleName << u")" << NL
                 << u"   Gender: " << Gender;
            return cell.take();
        case DataField2Column:
            cell << u" " << ParentName << NL << u"   Cell No.: " << ContactNo;
            return cell.take();
        case BillButtonColumn:
            return QStringLiteral("<CREATE>\n\rNEW\n\rBILLING");
        case EditButtonColumn:
            return QStringLiteral("<EDIT>\n\rTHIS\n\rRECORD");
        case DeleteButtonColumn:
            return QStringLiteral("<DELETE>\n\rTHIS\n\rRECORD");
        default:
            return {};
    }
}

QString billingCell(int column, const QVariantList& fields)
{
    Joined cell(fields);
    switch (column) {
        case DataField1Column:
            cell << u" " << LastName << u", " << FirstName << u" (" << MiddleName << u")  -  "
                 << Gender << NL << u" Guardian: " << ParentName << NL << u" Cell No.: "
                 << ContactNo;
            return cell.take();
        case DataField2Column:
            cell << u" " << YearName << NL << u" " << GradeName << NL << u" " << SectionName;
            return cell.take();
        case BillButtonColumn:
            // The period's last nine characters: 2019-2020 of YEAR 2019-2020.
            cell << u"<SHOW>" << NL;
            cell.lastCharacters(YearName, 9) << NL << u"BILLING";
            return cell.take();
        case EditButtonColumn:
            return QStringLiteral("<EDIT>\n\rSTUDENT\n\rRECORD");
        case DeleteButtonColumn:
            cell << u"<DELETE>" << NL;
            cell.lastCharacters(YearName, 9) << NL << u"BILLING";
            return cell.take();
        default:
            return {};
    }
}

}  // namespace

const QStringList& cellFieldNames()
{
    static const QStringList names = {
        QStringLiteral("LastName"), QStringLiteral("FirstName"),  QStringLiteral("MiddleName"),
        QStringLiteral("Gender"),   QStringLiteral("ParentName"), QStringLiteral("ContactNo"),
        QStringLiteral("YearName"), QStringLiteral("GradeName"),  QStringLiteral("SectionName"),
    };
    return names;
}

QString recordListCell(ListView view, int column, const QVariantList& fields)
{
    return view == ListView::Students ? studentCell(column, fields) : billingCell(column, fields);
}

}  // namespace browse
