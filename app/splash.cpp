/*
 * Shows a start-up picture over the main window, takes it down after a timeout or at a key or
 * mouse press, and may then run the welcome dialog. ShowSplashScreen makes the window and installs
 * an application-wide event filter; the window's timer and that filter both lead to
 * HideSplashScreen, which removes them and passes control to the dialog runner. The settings are
 * shared by the whole program, so permission and picture have to be set before the splash is
 * shown, and the runner and the offer before it is hidden.
 */
#include "app/splash.h"

#include "app/command_ids.h"
#include "app/preferences.h"
#include "app/welcome_dlg.h"
#include "platform/data_locations.h"
#include "platform/profile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>

CSplashScreen* theSplashScreen = nullptr;

namespace {

bool s_allowed = false;
QString s_pictureFile;
// Turns null by itself when the frame is destroyed, so a late hide finds no frame rather than a
// dangling one.
QPointer<QWidget> s_frame;

int runWelcomeDialog(QWidget* parent, bool* showAgain)
{
    CWelcomeDlg dialog(parent);
    const int result = dialog.exec();
    *showAgain = dialog.m_bShowAtStartup;
    return result;
}

CSplashScreen::WelcomeRunner s_welcome = &runWelcomeDialog;
bool s_offerWelcome = true;

// Sees every event of the program while the splash shows: a key or mouse
// press closes it and goes no further.
class SplashEventFilter : public QObject
{
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        return CSplashScreen::PreTranslateAppMessage(receiver, event);
    }
};

SplashEventFilter* s_filter = nullptr;

void installFilter(bool on)
{
    // A repeated call with the same value changes nothing, and without an application object no
    // filter is made.
    if (on && !s_filter && qApp) {
        s_filter = new SplashEventFilter;
        qApp->installEventFilter(s_filter);
    } else if (!on && s_filter) {
        if (qApp)
            qApp->removeEventFilter(s_filter);
        delete s_filter;
        s_filter = nullptr;
    }
}

QString programStore()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavelle");
    return platform::Profile::programFile(name);
}

} // namespace

CSplashScreen::CSplashScreen(const QImage& picture, QWidget* frame)
    : QWidget(frame, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(picture), m_frame(frame)
{
    // Deletion is left to HideSplashScreen or to the parent frame.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The size is in logical pixels: a 600 x 400 picture with a device pixel ratio of 2 gives a
    // 300 x 200 window.
    setFixedSize(m_picture.deviceIndependentSize().toSize());
    setCursor(Qt::ArrowCursor);
    // Centred on the frame once it is visible, else on the screen.
    QRect area;
    if (frame && frame->isVisible())
        area = frame->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [] { HideSplashScreen(); });
    m_timer.start(kTimeout);
}

CSplashScreen::~CSplashScreen()
{
    // Matters when the frame deletes its child while the splash still shows; after
    // HideSplashScreen the pointer is already null.
    if (theSplashScreen == this) {
        theSplashScreen = nullptr;
        installFilter(false);
    }
}

void CSplashScreen::AllowSplashScreen(bool allow)
{
    s_allowed = allow;
}

bool CSplashScreen::IsAllowed()
{
    return s_allowed;
}

QString CSplashScreen::PictureFile()
{
    if (!s_pictureFile.isEmpty())
        return s_pictureFile;
    return platform::DataLocations::factoryFile(QStringLiteral("Splash.dib"));
}

void CSplashScreen::SetPictureFile(const QString& path)
{
    s_pictureFile = path;
}

void CSplashScreen::SetOfferWelcome(bool offer)
{
    s_offerWelcome = offer;
}

bool CSplashScreen::OffersWelcome()
{
    return s_offerWelcome;
}

void CSplashScreen::SetWelcomeRunner(WelcomeRunner runner)
{
    s_welcome = runner ? runner : &runWelcomeDialog;
}

QWidget* CSplashScreen::Frame()
{
    return s_frame;
}

void CSplashScreen::ShowSplashScreen(QWidget* frame)
{
    if (!s_allowed || theSplashScreen)
        return;
    QImageReader reader(PictureFile());
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return; // no splash, and so no Getting Started dialog either
    s_frame = frame;
    theSplashScreen = new CSplashScreen(picture, frame);
    installFilter(true);
    theSplashScreen->show();
    // Draws at once, where a posted update would wait for the event loop.
    theSplashScreen->repaint();
}

bool CSplashScreen::PreTranslateAppMessage(QObject*, QEvent* event)
{
    if (!theSplashScreen)
        return false;
    // Qt sends ShortcutOverride ahead of KeyPress, so a key is caught at the earlier event. A
    // dialog opened by the hide runs inside this call, before the press is reported as used.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        HideSplashScreen();
        return true;
    default:
        return false;
    }
}

void CSplashScreen::HideSplashScreen()
{
    if (!theSplashScreen)
        return;
    // The pointer is cleared first, so a message shown from here on does
    // not come back here.
    CSplashScreen* splash = theSplashScreen;
    theSplashScreen = nullptr;
    splash->m_timer.stop();
    installFilter(false);
    splash->hide();
    // The hide can be running from the splash's own timer, so the object has to outlive this call.
    splash->deleteLater();
    QWidget* frame = s_frame;
    if (frame)
        frame->repaint();

    if (!s_offerWelcome || !thePreferences.Settings.WelcomeDialog)
        return;
    // A runner that leaves the flag alone keeps the dialog switched on.
    bool showAgain = true;
    const int result = s_welcome(frame, &showAgain);
    // Written at once, so the choice holds even if the program later ends
    // abnormally.
    thePreferences.Settings.WelcomeDialog = showAgain ? 1 : 0;
    platform::Profile profile(programStore());
    profile.writeDword(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"),
                       quint32(thePreferences.Settings.WelcomeDialog));
    profile.sync();
    // Queued, so the command starts from the event loop after this function has returned; other
    // results send no command.
    if (result == CWelcomeDlg::IdOpenExisting && frame)
        QMetaObject::invokeMethod(frame, "OnCommand", Qt::QueuedConnection, Q_ARG(int, IdFileOpen));
}

void CSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
}
