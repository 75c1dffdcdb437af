/*
 * Flattens text for one-line boxes. oneLine walks the text once, turning each character that
 * breaksTheLine accepts into a blank and dropping other control characters. admit runs oneLine
 * first and then removes whatever the box's test rejects.
 */
#include "platform/box_text.h"

namespace box_text {

namespace {

bool breaksTheLine(QChar ch)
{
    switch (ch.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            return true;
        default:
            return false;
    }
}

}  // namespace

QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A tab counts here too, so "a\tb" becomes "a b".
        if (breaksTheLine(ch)) {
            line += QLatin1Char(' ');
            // A line break written as CR LF is one break.
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (ch.category() != QChar::Other_Control) {
            line += ch;
        }
    }
    return line;
}

QString admit(const QString& text, const Accepts& accepts)
{
    QString kept = oneLine(text);
    // An empty std::function converts to false, so a box without a test keeps all of the one-line
    // text.
    if (accepts)
        kept.removeIf([&accepts](QChar ch) { return !accepts(ch); });
    return kept;
}

}  // namespace box_text
