#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CButton;
class CComboBox;
class CRichEditCtrl;
class RecentList;
struct ProfileRead;
struct ProfileSaveResult;
struct Session;

// The controls whose state goes with the session.
struct SessionControls {
    CRichEditCtrl& pattern;
    CRichEditCtrl& subject;
    CComboBox& grammar;
    CButton& ignoreCase;
    CButton& ignoreWhitespace;
    CButton& highlightMatches;
    CButton& highlightGroups;
};

// The session and the profile that keeps it: read once at start (the recent
// list at once, the controls once they have their defaults), and written with
// the recent list on every way out. Other parts of the window keep settings
// of their own with it.
class WindowSession {
public:
    WindowSession(const SessionControls& controls, RecentList& recent);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    void Load();
    // Sets the controls as stored, as typed text would be: nothing to undo, no result held.
    void Restore();
    ProfileSaveResult Save() const;
    Session Current() const;

    // Keeps a further setting under key (letters, digits, '.', '_', '-'):
    // restore gets the stored text once (at once when the profile has been
    // read already; never when nothing usable is stored), and save gives the
    // text to store on every way out.
    void Keep(std::string key, std::function<std::u16string()> save,
              std::function<void(const std::u16string&)> restore);

private:
    struct Extra {
        std::string key;
        std::function<std::u16string()> save;
    };

    SessionControls m_controls;
    RecentList& m_recent;
    // The profile as read at start: a save that finds it unchanged need not read it again.
    std::shared_ptr<const ProfileRead> m_atStart;
    std::unique_ptr<Session> m_stored; // until restored
    std::vector<Extra> m_extras;
    std::map<std::string, std::function<void(const std::u16string&)>> m_pendingRestores;
    std::map<std::string, std::u16string> m_storedExtras;
    bool m_read = false;
};
