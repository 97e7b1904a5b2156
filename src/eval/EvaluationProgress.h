#pragma once

#include "eval/Evaluation.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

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

    void reject() override;
    void Finish();

private:
    void ShowElapsed();

    CancelToken& m_token;
    const QElapsedTimer& m_clock;
    QLabel* m_elapsedLabel;
    QPushButton* m_cancelButton;
    QTimer m_ticker;
    bool m_finished = false;
};

// How long a run goes on before the progress window shows.
inline constexpr std::chrono::milliseconds kProgressDelay{300};

// Runs the evaluation on a worker thread while this thread waits; when the
// run outlasts kProgressDelay, an EvaluationProgress owned by owner keeps the
// windows painting until it ends. Returns once the run has ended, cancelled
// or not, so that the caller's order of steps stays as without the window.
EvaluationResult EvaluateWithProgress(QWidget* owner, const EvaluationRequest& request, MatchResultStore& store,
                                      CancelToken& token);
