#pragma once

#include <QObject>

class QLineEdit;
class QWidget;

// The search box (Text3) over the grids' captions: "<Search Here>" until it is entered; what
// is typed moves the record list to the first row that contains it.
class SearchBox : public QObject {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* window);

    QLineEdit* box() const { return box_; }

signals:
    // The words typed, made plain as every free text is.
    void searched(const QString& wanted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_ = nullptr;
};
