#pragma once

#include <QDialog>

#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// What the Replace window asks for.
struct ReplaceChoice {
    std::u16string format;
    bool sed = false;
    bool noCopy = false;
    bool firstOnly = false;
};

// A window beside the dialog: a format, its style and flags, and the
// replaced subject, read-only. It only shows; the dialog computes.
class ReplaceWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReplaceWindow(QWidget* parent);

    ReplaceChoice Choice() const;
    void SetChoice(const ReplaceChoice& choice);
    // The replaced text, or a note in place of it (in grey) when there is none.
    void ShowResult(const std::u16string& text);
    void ShowNote(const std::u16string& note);

signals:
    void choiceChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CopyResult();

    QLineEdit* m_format;
    QRadioButton* m_default;
    QRadioButton* m_sed;
    QCheckBox* m_noCopy;
    QCheckBox* m_firstOnly;
    QPlainTextEdit* m_result;
    QAbstractButton* m_copy;
    bool m_showsResult = false;
};
