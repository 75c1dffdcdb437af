#pragma once

#include <QObject>

class QRadioButton;
class QWidget;
class QGroupBox;

// The gender filter (Frame2 with Option3): both genders, male only, female only.
class GenderFilterPanel : public QObject {
    Q_OBJECT
public:
    enum Choice { Both = 0, MaleOnly = 1, FemaleOnly = 2 };

    explicit GenderFilterPanel(QWidget* window);

    int choice() const;
    // Chooses from code: the choice runs only when it was not already chosen.
    void select(int choice);
    void setEnabled(bool enabled);
    QGroupBox* frame() const { return frame_; }
    QRadioButton* chosen() const;

signals:
    void choiceChanged();

private:
    QGroupBox* frame_ = nullptr;
    QRadioButton* options_[3] = {};
};
