#pragma once

#include <QPointer>
#include <QWidget>

// A frame in the palette's highlight colour around the control that has the
// focus, drawn over the window so that every kind of control shows it alike,
// whatever the style draws of its own. It takes no clicks.
class FocusMark : public QWidget {
    Q_OBJECT
public:
    explicit FocusMark(QWidget* window);

    // The control the mark surrounds; null hides it.
    void Follow(QWidget* control);
    // The control moved or changed its size.
    void Update();
    QWidget* Followed() const { return m_control; }

    static constexpr int kWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_control;
};
