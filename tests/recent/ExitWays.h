#pragma once

// The ways out of the dialog that save the profile, as a user takes them.

#include "DialogDriver.h"

enum class ExitWay { CloseBox, Escape, EnterOnCheckBox };
Q_DECLARE_METATYPE(ExitWay)

inline void Leave(DialogDriver& d, ExitWay way)
{
    switch (way) {
    case ExitWay::CloseBox:
        d.dialog().close();
        break;
    case ExitWay::Escape: {
        QWidget* box = d.Find("IDC_PATTERN_EDIT");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
    case ExitWay::EnterOnCheckBox: {
        QWidget* check = d.Find("IDC_IGNORE_CASE");
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(d.dialog().result(), int(IDOK));
        break;
    }
    }
    d.Idle();
    QVERIFY(!d.dialog().isVisible());
}

// A data table's column "way" with a row for each.
inline void AddExitWayRows()
{
    QTest::addColumn<ExitWay>("way");
    QTest::newRow("close box") << ExitWay::CloseBox;
    QTest::newRow("escape") << ExitWay::Escape;
    QTest::newRow("enter on a check box") << ExitWay::EnterOnCheckBox;
}
