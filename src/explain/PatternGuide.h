#pragma once

#include "pattern/PatternReader.h"
#include "platform/RichEdit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <regex>
#include <string>

class ExplainWindow;
class QWidget;
struct EvaluationRequest;
struct EvaluationResult;

// How the pattern box's text is compiled at the moment.
struct PatternSettings {
    std::regex_constants::syntax_option_type flags = std::regex_constants::ECMAScript;
    bool ignoreWhitespace = false;
    RegexLibrary library = RegexLibrary::LibStdCxx;
};

// What the pattern reader tells about the pattern box: the refused
// pattern's red underline, the hover text, the caret put on the error (F8)
// and the Explain Pattern window, kept in step as the pattern is typed.
class PatternGuide : public QObject {
    Q_OBJECT
public:
    PatternGuide(QWidget* owner, CRichEditCtrl& pattern, std::function<PatternSettings()> settings);
    ~PatternGuide() override;
    PatternGuide(const PatternGuide&) = delete;
    PatternGuide& operator=(const PatternGuide&) = delete;

    // After every run: a pattern the library refused is underlined where the
    // reader places the refusal, when the two agree on the code.
    void AfterEvaluation(const EvaluationRequest& request, const EvaluationResult& result, RegexLibrary library);
    // The grammar or an option changed.
    void SettingsChanged();
    // Puts the caret where the pattern as it stands is refused; false when it is not.
    bool GoToError();
    // Opens the Explain Pattern window, or brings it to the front.
    void OpenExplainWindow();

    // Ctrl+E opens the window from this box too, where the box would move to the line's end.
    void KeepShortcutFrom(QWidget* box);

    // The one line for the character at a box position, or empty.
    std::string HoverText(int boxPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Underline;

    const PatternReading& Reading();
    void PatternChanged();
    void ClearMark();
    void RefreshWindow();
    void FollowCaret();
    void SelectNode(std::int32_t node);

    QWidget* m_owner;
    CRichEditCtrl& m_pattern;
    std::function<PatternSettings()> m_settings;
    std::unique_ptr<Underline> m_underline;
    bool m_marked = false;
    QPointer<ExplainWindow> m_window;
    bool m_selecting = false;

    // The last reading and what it was of.
    std::optional<PatternReading> m_reading;
    std::u16string m_readText;
    PatternSettings m_readSettings;
};
