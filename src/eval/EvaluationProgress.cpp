#include "EvaluationProgress.h"

#include "eval/Cancellation.h"
#include "eval/RunSummary.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

QString ElapsedText(const QElapsedTimer& clock)
{
    return QStringLiteral("Time so far: ") + ToQString(FormatElapsed(std::chrono::nanoseconds(clock.nsecsElapsed())));
}

// Keeps the user's input away from one window while its result is being
// made; painting, timers and close requests still reach it. As a modal
// window would, the progress window takes the focus back when the user
// clicks the blocked one, and Escape in any window cancels the run.
class InputBlocker : public QObject {
public:
    InputBlocker(QWidget* window, EvaluationProgress* progress) : m_window(window), m_progress(progress)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsInput(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() == m_progress)
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_progress->reject();
            event->accept();
            return true;
        }
        if (widget->window() != m_window)
            return false;
        // A click, not an activation: a window manager's close request (Alt+F4)
        // must still reach the window it was made for.
        if (event->type() == QEvent::MouseButtonPress)
            BringProgressBack();
        // Taking the override keeps the window's shortcuts from firing too.
        event->accept();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

    // After the window system has done with the click.
    void BringProgressBack()
    {
        QTimer::singleShot(0, m_progress, [progress = m_progress] {
            if (!progress->isVisible())
                return;
            progress->raise();
            progress->activateWindow();
        });
    }

    QWidget* m_window;
    EvaluationProgress* m_progress;
};

std::chrono::milliseconds g_delay = kProgressDelay;

} // namespace

void ProgressSeam::SetDelay(std::chrono::milliseconds delay)
{
    g_delay = delay;
}

EvaluationProgress::EvaluationProgress(QWidget* owner, CancelToken& token, const QElapsedTimer& clock)
    : QDialog(owner), m_token(token), m_clock(clock)
{
    setObjectName(QStringLiteral("evaluationProgress"));
    setWindowTitle(owner ? owner->windowTitle() : QString());
    GiveDialogFrame(this);

    m_statusLabel = new QLabel(QStringLiteral("Evaluating…"), this);
    m_statusLabel->setObjectName(QStringLiteral("evaluationStatus"));
    m_elapsedLabel = new QLabel(ElapsedText(m_clock), this);
    m_elapsedLabel->setObjectName(QStringLiteral("evaluationElapsed"));
    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("evaluationCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &EvaluationProgress::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_elapsedLabel);
    layout->addWidget(buttons);
    // Wide enough that neither the growing time nor the longest status resizes the window.
    const QFontMetrics metrics = m_elapsedLabel->fontMetrics();
    m_elapsedLabel->setMinimumWidth(
        std::max(metrics.horizontalAdvance(QStringLiteral("Time so far: 000 min 00 s")),
                 metrics.horizontalAdvance(QStringLiteral("Colouring 1,000,000 matches…"))));
    setFixedSize(sizeHint());

    m_ticker.setInterval(100);
    connect(&m_ticker, &QTimer::timeout, this, &EvaluationProgress::ShowElapsed);
    m_ticker.start();
}

void EvaluationProgress::ShowElapsed()
{
    m_elapsedLabel->setText(ElapsedText(m_clock));
}

void EvaluationProgress::SetStatus(const QString& text)
{
    if (m_token.IsCancelled())
        return;
    m_statusLabel->setText(text);
    emit StatusChanged(text);
}

void EvaluationProgress::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // The engine stops at its next step, the dialog at its next pulse; the
    // window waits for that, so the dialog never sees a half-ended run.
    m_token.Cancel();
    m_cancelButton->setEnabled(false);
    m_statusLabel->setText(QStringLiteral("Cancelling…"));
}

void EvaluationProgress::Finish()
{
    m_finished = true;
    m_ticker.stop();
    done(QDialog::Accepted);
}

RunProgress::RunProgress(QWidget* owner, CancelToken& token)
    : m_owner(owner), m_token(token), m_status(QStringLiteral("Evaluating…"))
{
    m_clock.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

RunProgress::~RunProgress()
{
    m_inputBlocker.reset(); // first: closing the progress window activates the owner
    if (m_window)
        m_window->Finish();
    m_window.reset();
    QApplication::restoreOverrideCursor();
}

void RunProgress::SetStatus(const QString& text)
{
    QMetaObject::invokeMethod(
        &m_context,
        [this, text] {
            m_status = text;
            if (m_window)
                m_window->SetStatus(text);
        },
        Qt::QueuedConnection);
}

void RunProgress::ShowWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<EvaluationProgress>(m_owner, m_token, m_clock);
    m_inputBlocker = std::make_unique<InputBlocker>(m_owner, m_window.get());
    m_window->SetStatus(m_status);
    // The window's own cursor is the arrow, so that Cancel looks clickable.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    m_window->show();
    m_sinceAnswer.start();
}

void RunProgress::Pulse()
{
    if (Elapsed() >= g_delay && (!m_window || m_sinceAnswer.elapsed() >= kAnswerInterval.count()))
        Answer();
}

void RunProgress::Answer()
{
    // Whatever runs meanwhile may itself pulse.
    if (Elapsed() < g_delay || m_answering)
        return;
    ShowWindow();
    m_answering = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kAnswerInterval.count()));
    m_answering = false;
    m_sinceAnswer.restart();
}

void RunProgress::RunOnWorker(const std::function<void()>& job)
{
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    QEventLoop loop;

    auto run = [&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        // Posted under the lock, so loop still exists; after a quit it is dropped.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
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
        quick = ended.wait_for(lock, g_delay - std::min<std::chrono::nanoseconds>(Elapsed(), g_delay),
                               [&] { return done; });
    }
    if (!quick) {
        ShowWindow();
        // The quit may already be queued; exec drops nothing that came before it.
        bool finished;
        {
            std::lock_guard lock(mutex);
            finished = done;
        }
        if (!finished)
            loop.exec();
    }
    if (worker.joinable())
        worker.join();
    m_sinceAnswer.restart();
    if (failure)
        std::rethrow_exception(failure);
}
