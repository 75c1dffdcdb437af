/*
 * Builds a grey, untitled group box holding three radio buttons for both genders, male only and
 * female only, stacked one under another. A new choice is reported through choiceChanged. Choices
 * are indexes 0 to 2 matching Choice, and options_ keeps the buttons in that order, so choice(),
 * select() and chosen() index it directly.
 */
#include "browse/gender_filter_panel.h"

#include <QGroupBox>
#include <QRadioButton>

#include "platform/look.h"
#include "platform/twips_widget.h"

GenderFilterPanel::GenderFilterPanel(QWidget* window) : QObject(window)
{
    setObjectName(QStringLiteral("GenderFilter"));
    frame_ = new QGroupBox(window);
    frame_->setObjectName(QStringLiteral("Frame2"));
    frame_->setTitle(QString());
    look::setBackground(frame_, look::WindowGrey);
    const QStringList captions = {QStringLiteral("BOTH GENDER"), QStringLiteral("MALE ONLY"),
                                  QStringLiteral("FEMALE ONLY")};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(captions[i], frame_);
        option->setObjectName(QStringLiteral("Option3_%1").arg(i));
        option->setFont(look::verdana(8, false));
        look::setBackground(option, look::WindowGrey);
        // Each button's top is the previous button's bottom, so the buttons stack with no gap. The
        // frame is sized after the loop to fit them.
        const double top = i == 0 ? look::Margin : twips::bottom(options_[i - 1]);
        twips::setGeometry(option, look::Margin, top, 1800, 270);
        options_[i] = option;
    }
    options_[Both]->setChecked(true);
    twips::resize(frame_, twips::width(options_[0]) + 2 * look::Margin,
                  twips::bottom(options_[2]) + look::Gap);
    for (QRadioButton* option : options_)
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                emit choiceChanged();
        });
}

int GenderFilterPanel::choice() const
{
    for (int i = 0; i < 3; ++i)
        if (options_[i]->isChecked())
            return i;
    // Falls back to Both when no button is checked.
    return Both;
}

void GenderFilterPanel::select(int choice)
{
    // choice must be 0 to 2, or the array is read out of bounds.
    if (!options_[choice]->isChecked())
        options_[choice]->setChecked(true);
}

void GenderFilterPanel::setEnabled(bool enabled)
{
    frame_->setEnabled(enabled);
    for (QRadioButton* option : options_)
        option->setEnabled(enabled);
}

QRadioButton* GenderFilterPanel::chosen() const
{
    return options_[choice()];
}
