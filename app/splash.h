#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class QEvent;
class QObject;

// The start-up picture: "Splash.dib" of the factory folder, shown centred
// while the main window is being made, until five seconds have passed or a
// key or mouse button is pressed. Closing it offers the Getting Started
// dialog. Without the picture there is neither.
class CSplashScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTimeout = 5000;

    ~CSplashScreen() override;

    // Whether the splash may show at all; decided once at start-up.
    static void AllowSplashScreen(bool allow);
    static bool IsAllowed();
    // Shows the splash over the frame (called once, when the frame is
    // made); nothing when not allowed, already shown or the picture is
    // missing or unreadable.
    static void ShowSplashScreen(QWidget* frame);
    // A key or mouse-button press anywhere while the splash shows closes it;
    // true when the event was used for that and is not to be processed.
    static bool PreTranslateAppMessage(QObject* receiver, QEvent* event);
    // Closes the splash, repaints the main window, then offers the Getting
    // Started dialog when the preferences say so.
    static void HideSplashScreen();

    // The picture file, or where a test put another.
    static QString PictureFile();
    static void SetPictureFile(const QString& path);

    // Whether closing the splash offers the Getting Started dialog at all
    // (the print station never does); decided once at start-up.
    static void SetOfferWelcome(bool offer);
    static bool OffersWelcome();

    // What the Getting Started dialog runs; a test puts a stand-in here. It
    // returns the dialog's result and sets showAgain from its check box.
    using WelcomeRunner = int (*)(QWidget* parent, bool* showAgain);
    static void SetWelcomeRunner(WelcomeRunner runner);
    // The main window the splash belongs to, for the Open command.
    static QWidget* Frame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashScreen(const QImage& picture, QWidget* frame);

    QImage m_picture;
    QTimer m_timer;
    QWidget* m_frame;
};

// The splash window while one exists.
extern CSplashScreen* theSplashScreen;
