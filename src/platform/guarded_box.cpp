#include "platform/guarded_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QValidator>

#include "platform/keys.h"

namespace guarded_box {

namespace {

// Whatever reaches the text by a way the guard does not see (an input method, the box's own
// undo) is held to the rule after the fact; the cut to the box's length has then been made.
class RuleValidator : public QValidator {
public:
    RuleValidator(Rule rule, QObject* parent) : QValidator(parent), rule_(std::move(rule)) {}

    State validate(QString& input, int& pos) const override
    {
        const QString kept = admit(rule_, input);
        if (kept != input) {
            pos = pos >= input.size()
                      ? int(kept.size())
                      : int(std::min(admit(rule_, input.left(pos)).size(), kept.size()));
            input = kept;
        }
        return Acceptable;
    }

private:
    Rule rule_;
};

class Guard : public QObject {
public:
    Guard(QLineEdit* box, Rule rule) : QObject(box), box_(box), rule_(std::move(rule)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || box_->isReadOnly())
            return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return keyPressed(static_cast<QKeyEvent*>(event));
            case QEvent::ContextMenu:
                showMenu(static_cast<QContextMenuEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                return released(static_cast<QMouseEvent*>(event));
            case QEvent::Drop:
                return dropped(static_cast<QDropEvent*>(event));
            default:
                return false;
        }
    }

private:
    bool keyPressed(const QKeyEvent* key)
    {
        if (key->matches(QKeySequence::Paste)) {
            paste(QClipboard::Clipboard);
            return true;
        }
        // A character the box does not take is dropped before it reaches the box, so that it
        // does not replace the selected text with nothing.
        const auto ch = keys::typedCharacter(key);
        return ch && *ch != QChar(0x08) && admit(rule_, QString(*ch)).isEmpty();
    }

    // The text put in goes through the rule before the box cuts it to its length. A text of
    // which nothing is kept changes nothing.
    void insert(const QString& text)
    {
        const QString kept = admit(rule_, text);
        if (!kept.isEmpty())
            box_->insert(kept);
    }

    void paste(QClipboard::Mode mode) { insert(QGuiApplication::clipboard()->text(mode)); }

    void showMenu(const QContextMenuEvent* event)
    {
        QMenu* menu = box_->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* action : menu->actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) != pasteText)
                continue;
            QObject::disconnect(action, &QAction::triggered, box_, nullptr);
            QObject::connect(action, &QAction::triggered, this,
                             [this] { paste(QClipboard::Clipboard); });
        }
        menu->popup(event->globalPos());
    }

    bool released(const QMouseEvent* mouse)
    {
        // The middle button pastes the selection where the system keeps one.
        if (mouse->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        box_->deselect();
        paste(QClipboard::Selection);
        return true;
    }

    bool dropped(QDropEvent* drop)
    {
        if (resending_ || !drop->mimeData()->hasText())
            return false;
        const QString kept = admit(rule_, drop->mimeData()->text());
        if (kept.isEmpty()) {
            drop->ignore();
            return true;
        }
        // The box drops the kept text where the mouse let go, as it drops any text.
        QMimeData data;
        data.setText(kept);
        QDropEvent clean(drop->position(), drop->possibleActions(), &data, drop->buttons(),
                         drop->modifiers());
        clean.setDropAction(drop->dropAction());
        resending_ = true;
        QCoreApplication::sendEvent(box_, &clean);
        resending_ = false;
        drop->setDropAction(clean.dropAction());
        drop->setAccepted(clean.isAccepted());
        return true;
    }

    QLineEdit* box_;
    Rule rule_;
    bool resending_ = false;
};

}  // namespace

QString admit(const Rule& rule, const QString& text)
{
    return box_text::admit(rule.prepare ? rule.prepare(text) : text, rule.accepts);
}

void guard(QLineEdit* box, const Rule& rule)
{
    box->installEventFilter(new Guard(box, rule));
    box->setValidator(new RuleValidator(rule, box));
    const QString kept = admit(rule, box->text());
    if (kept != box->text())
        box->setText(kept);
}

}  // namespace guarded_box
