#include "platform/qt_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// A label breaks lines at the LF alone. Texts of several lines come joined by CR LF, and the
// record list's cells, which messages quote, break their lines with LF CR: each of these pairs
// is one line break, as is a CR or LF on its own.
QString forDisplay(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) {
            shown += ch;
            continue;
        }
        shown += QLatin1Char('\n');
        const QChar partner = ch == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        if (i + 1 < text.size() && text.at(i + 1) == partner)
            ++i;
    }
    return shown;
}

QMessageBox::Icon boxIcon(Dialogs::Icon icon)
{
    switch (icon) {
        case Dialogs::Icon::Exclamation:
            return QMessageBox::Warning;
        case Dialogs::Icon::Question:
            return QMessageBox::Question;
        case Dialogs::Icon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Dialogs::Answer QtDialogs::message(const QString& text, Icon icon, Buttons buttons)
{
    const QMessageBox::StandardButtons standard =
        buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(boxIcon(icon), Title, forDisplay(text), standard, parent_);
    // Engine errors and names typed by the user are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::YesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    const int result = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::input(const QString& prompt, const QString& defaultAnswer)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, Title, forDisplay(prompt),
                                               QLineEdit::Normal, defaultAnswer, &ok);
    return ok ? text : QString();
}
