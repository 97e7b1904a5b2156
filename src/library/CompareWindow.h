#pragma once

#include "protocol/EngineReport.h"

#include <QDialog>

#include <string>
#include <vector>

// The two libraries' results side by side: one row per match, its groups
// after it, the rows that differ marked.
class CompareWindow : public QDialog {
    Q_OBJECT
public:
    CompareWindow(const EngineReport& mine, const EngineReport& other, const std::vector<std::string>& differences,
                  std::u16string_view subject, QWidget* parent);
};
