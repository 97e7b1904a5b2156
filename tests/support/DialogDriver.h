#pragma once

// Drives the real dialog the way a user does: clicks, typing, and letting the
// event loop run its idle refresh.

#include "eval/MatchResultStore.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/RichEdit.h"
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

class DialogDriver {
public:
    DialogDriver() : m_dialog(std::make_unique<CGlyphwickDlg>())
    {
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        Idle();
    }

    CGlyphwickDlg& dialog() { return *m_dialog; }

    // A command's action, with or without a menu entry, by its id.
    QAction* Entry(int id) const
    {
        QAction* action = m_dialog->findChild<QAction*>(QStringLiteral("command%1").arg(id));
        if (!action)
            qFatal("no menu entry %d", id);
        return action;
    }

    template <class T = QWidget> T* Find(const char* name) const
    {
        T* widget = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }

    // Lets queued work and the idle-time refresh run.
    void Idle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Clicks into a box (so it has the focus) and types, Enter for each line feed.
    void Type(const char* box, const QString& text)
    {
        auto* edit = Find<QPlainTextEdit>(box);
        edit->setFocus(Qt::MouseFocusReason);
        for (QChar c : text) {
            if (c == QChar(u'\n'))
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClicks(edit, QString(c));
        }
        Idle();
    }

    // Replaces a box's text through select-all and typing.
    void Retype(const char* box, const QString& text)
    {
        auto* edit = Find<QPlainTextEdit>(box);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        Type(box, text);
    }

    void Click(const char* name)
    {
        auto* button = Find<QAbstractButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        Idle();
    }

    void Search(const QString& pattern, const QString& subject)
    {
        Retype("IDC_PATTERN_EDIT", pattern);
        Retype("IDC_SUBJECT_EDIT", subject);
        Click("IDC_SEARCH");
    }

    QString Text(const char* name) const
    {
        QWidget* w = Find(name);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            return edit->toPlainText();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        return {};
    }

    // The box's text as the dialog reads it, with CR LF line breaks.
    QString BoxText(const char* name) const
    {
        CRichEditCtrl box;
        box.Attach(Find(name));
        return ToQString(box.GetWindowText());
    }

    QColor Foreground(const char* box, int position) const
    {
        CRichEditCtrl control;
        control.Attach(Find(box));
        return control.ForegroundAt(position);
    }

    QColor Background(const char* box, int position) const
    {
        CRichEditCtrl control;
        control.Attach(Find(box));
        return control.BackgroundAt(position);
    }

    bool Visible(const char* name) const { return Find(name)->isVisibleTo(m_dialog.get()); }
    bool Enabled(const char* name) const { return Find(name)->isEnabled(); }

private:
    std::unique_ptr<CGlyphwickDlg> m_dialog;
};
