#pragma once

#include <QObject>
#include <QRectF>
#include <QVector>
#include <optional>

#include "browse/list_row.h"

class Dialogs;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The student entry panel (Frame1): five fields, the gender choice and its two buttons, over
// the record list. It adds a new student or edits the one it was opened for, through the
// student register.
class StudentPanel : public QObject {
    Q_OBJECT
public:
    // Built hidden in the window; fieldWidth is the width of the view options' column.
    StudentPanel(QWidget* window, double fieldWidth, Dialogs& dialogs, QString databasePath);

    // What a save stored, for the browse controls to follow it.
    struct Saved {
        bool update = false;
        bool male = true;
        // The student's number; none when the register was full and nothing was stored.
        std::optional<QString> idNo;
    };

    // Centred over the record list's rectangle (twips). Editing needs a student.
    void openToAdd(const QRectF& listRect);
    void openToEdit(const ListRow& student, const QRectF& listRect);
    // The fields' checks, then the save; on success the panel closes and saved() follows.
    void save();
    void close();

    bool isOpen() const;
    bool isEditing() const { return purpose_ == Purpose::Edit; }
    // The student the panel was opened to edit (empty when adding).
    const ListRow& student() const { return student_; }
    QGroupBox* frame() const { return frame_; }
    // The panel's own controls in the keyboard's walk: a group of options is one stop.
    QVector<QWidget*> tabStops() const;
    QPushButton* saveButton() const { return buttons_[0]; }
    QPushButton* cancelButton() const { return buttons_[1]; }

signals:
    void saved(const StudentPanel::Saved& what);
    // Shown or hidden.
    void openChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Purpose { Add, Edit };
    void open(const QRectF& listRect);
    void fieldLeft(int index);
    bool fieldKey(int index, int key);
    bool genderKey(int index, int key);
    void store();

    Dialogs& dialogs_;
    QString databasePath_;
    QGroupBox* frame_ = nullptr;
    QVector<QLabel*> labels_;
    QVector<QLineEdit*> fields_;
    QVector<QRadioButton*> genders_;
    QVector<QPushButton*> buttons_;
    Purpose purpose_ = Purpose::Add;
    ListRow student_;
};
