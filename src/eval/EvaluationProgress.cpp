#include "EvaluationProgress.h"

#include "eval/Cancellation.h"
#include "eval/RunSummary.h"
#include "platform/Controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

QString ElapsedText(const QElapsedTimer& clock)
{
    return QStringLiteral("Time so far: ") + ToQString(FormatElapsed(std::chrono::nanoseconds(clock.nsecsElapsed())));
}

} // namespace

EvaluationProgress::EvaluationProgress(QWidget* owner, CancelToken& token, const QElapsedTimer& clock)
    : QDialog(owner), m_token(token), m_clock(clock)
{
    setObjectName(QStringLiteral("evaluationProgress"));
    setWindowTitle(owner ? owner->windowTitle() : QString());
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* status = new QLabel(QStringLiteral("Evaluating…"), this);
    status->setObjectName(QStringLiteral("evaluationStatus"));
    m_elapsedLabel = new QLabel(ElapsedText(m_clock), this);
    m_elapsedLabel->setObjectName(QStringLiteral("evaluationElapsed"));
    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("evaluationCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &EvaluationProgress::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(m_elapsedLabel);
    layout->addWidget(buttons);
    // Wide enough that the growing time never resizes the window.
    m_elapsedLabel->setMinimumWidth(
        m_elapsedLabel->fontMetrics().horizontalAdvance(QStringLiteral("Time so far: 000 min 00 s")));
    setFixedSize(sizeHint());

    m_ticker.setInterval(100);
    connect(&m_ticker, &QTimer::timeout, this, &EvaluationProgress::ShowElapsed);
    m_ticker.start();
}

void EvaluationProgress::ShowElapsed()
{
    m_elapsedLabel->setText(ElapsedText(m_clock));
}

void EvaluationProgress::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // The engine stops at its next step; the window waits for that, so the
    // dialog never sees a half-ended run.
    m_token.Cancel();
    m_cancelButton->setEnabled(false);
    findChild<QLabel*>(QStringLiteral("evaluationStatus"))->setText(QStringLiteral("Cancelling…"));
}

void EvaluationProgress::Finish()
{
    m_finished = true;
    m_ticker.stop();
    done(QDialog::Accepted);
}

EvaluationResult EvaluateWithProgress(QWidget* owner, const EvaluationRequest& request, MatchResultStore& store,
                                      CancelToken& token)
{
    QElapsedTimer clock;
    clock.start();
    EvaluationResult result;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    EvaluationProgress* window = nullptr;
    // Carries the end of the run to this thread's event loop; destroyed after
    // the worker has posted, so a late wake-up is dropped with it.
    QObject wake;

    auto run = [&] {
        try {
            EngineLimits limits;
            limits.cancel = &token;
            result = Evaluate(request, store, limits);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &wake,
            [&] {
                if (window)
                    window->Finish();
            },
            Qt::QueuedConnection);
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_one();
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        run(); // no thread to spare: the run blocks the window, as it always could
    }

    bool quick;
    {
        std::unique_lock lock(mutex);
        quick = ended.wait_for(lock, kProgressDelay, [&] { return done; });
    }
    if (!quick) {
        EvaluationProgress progress(owner, token, clock);
        window = &progress;
        // The window's own cursor is the arrow, so that Cancel looks clickable.
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        progress.exec();
        QApplication::changeOverrideCursor(Qt::WaitCursor);
        window = nullptr;
    }
    if (worker.joinable())
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
