#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class CancelToken;
class QLabel;
class QPushButton;

// Shown while a long evaluation runs: what is going on, for how long, and a
// way out. Escape and the close box cancel as the button does; the window
// closes itself once the run has stopped.
class EvaluationProgress : public QDialog {
    Q_OBJECT
public:
    EvaluationProgress(QWidget* owner, CancelToken& token, const QElapsedTimer& clock);

    // What the run does now; kept back while a cancel is on its way.
    void SetStatus(const QString& text);
    void reject() override;
    void Finish();

signals:
    void StatusChanged(const QString& text);

private:
    void ShowElapsed();

    CancelToken& m_token;
    const QElapsedTimer& m_clock;
    QLabel* m_statusLabel;
    QLabel* m_elapsedLabel;
    QPushButton* m_cancelButton;
    QTimer m_ticker;
    bool m_finished = false;
};

// How long a run goes on before the progress window shows.
inline constexpr std::chrono::milliseconds kProgressDelay{300};
// Past the delay, the longest the windows go without answering.
inline constexpr std::chrono::milliseconds kAnswerInterval{50};

// Lets a test have the progress window at once, so that each step of a
// quick run happens with it up.
struct ProgressSeam {
    static void SetDelay(std::chrono::milliseconds delay);
};

// One evaluation from the click until its result is shown. Until the delay
// has passed the owner is simply busy; after it, an EvaluationProgress is up
// and the event loop runs, so that every window keeps painting, Cancel
// works, and a close request for the owner arrives (the progress window is
// not modal in the toolkit's sense, which would swallow that request; the
// owner's own input is held back here instead).
class RunProgress {
public:
    RunProgress(QWidget* owner, CancelToken& token);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Runs job on a worker thread and returns once it has ended; exceptions
    // come back here. Without a thread to spare the job runs on this one.
    void RunOnWorker(const std::function<void()>& job);
    // Any thread.
    void SetStatus(const QString& text);
    // For long work on this thread, between its steps; Answer does not wait
    // for the interval to pass.
    void Pulse();
    void Answer();
    std::chrono::nanoseconds Elapsed() const { return std::chrono::nanoseconds(m_clock.nsecsElapsed()); }

private:
    void ShowWindow();

    QWidget* m_owner;
    CancelToken& m_token;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceAnswer;
    QString m_status;
    QObject m_context; // carries other threads' news to this one
    bool m_answering = false;
    std::unique_ptr<QObject> m_inputBlocker;
    std::unique_ptr<EvaluationProgress> m_window;
};
