#include "browse/view_options.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/look.h"
#include "platform/twips_widget.h"

ViewOptions::ViewOptions(QWidget* window) : QObject(window)
{
    setObjectName(QStringLiteral("ViewOptions"));
    const QStringList captions = {QStringLiteral("CREATE BILLING RECORDS"),
                                  QStringLiteral("DISPLAY BILLING RECORDS")};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(window);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setFont(look::verdana(8, true));
        look::setBackground(option, look::WindowGrey);
        if (i == 0)
            twips::setGeometry(option, look::Margin, look::Margin, 3400, 285);
        else
            twips::resize(option, twips::width(options_[0]), twips::height(options_[0]));
        option->setText(captions[i]);
        options_[i] = option;
    }
    options_[Students]->setChecked(true);
    // An explicit group: the options' own grouping looks through every option button of the
    // window, those of the gender filter and the entry panel included, and lets a click on
    // the chosen view clear it.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i)
        group->addButton(options_[i], i);
    for (int i = 0; i < 2; ++i)
        connect(options_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                emit viewChosen(i);
        });
}

bool ViewOptions::isBillingView() const
{
    return options_[Billing]->isChecked();
}

void ViewOptions::select(int view)
{
    // Checking an option raises its choice only when it was not checked before.
    if (!options_[view]->isChecked())
        options_[view]->setChecked(true);
}

void ViewOptions::setEnabled(bool enabled)
{
    for (QRadioButton* option : options_)
        option->setEnabled(enabled);
}

QRadioButton* ViewOptions::chosen() const
{
    return isBillingView() ? options_[Billing] : options_[Students];
}
