#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

// The floating on-screen keyboard of the administration screen. It never takes the focus: every
// touch becomes a key event for the focused field of the window beneath, whose own input rules
// (validators) still apply. It is a child window of its owner, so a modal owner does not block
// it, and only its close square or HideTouchKeyboard closes it; it frees itself on closing.
class TTouchKeybdFmxForm : public QWidget
{
    Q_OBJECT

public:
    // AOwner's window owns the keyboard; prefer ShowTouchKeyboard.
    explicit TTouchKeybdFmxForm(QWidget *AOwner);
    ~TTouchKeybdFmxForm() override;

    static constexpr int KeybdWidth = 756;
    static constexpr int KeybdHeight = 305;

    // The latches, held as the pressed state of their keys.
    bool ShiftLatched() const;
    bool CapsLatched() const;

    // The key that types AId ("a", "5", ";", "-", " ") or the named key AId ("{ENTER}",
    // "{BACKSPACE}", "{ESC}", "{TAB}", "{UP}", "{DOWN}", "{LEFT}", "{RIGHT}", "Caps", "Shift");
    // null for an unknown id.
    QPushButton *Key(const QString &AId) const;

    // Sends one character, or one named key such as "{ENTER}", to the focused field as if it had
    // been typed. The events are posted, so they arrive once the event loop runs.
    static void SendKey(const QString &ACharOrName);

    // Components.
    QWidget *TopRectangle = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void changeEvent(QEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    friend void HideTouchKeyboard();

    // One character key: the character typed normally and the one typed with Shift (the same
    // letter for letter keys, whose case follows Shift and Caps instead).
    struct TCharKey
    {
        QPushButton *Button = nullptr;
        QChar Normal;
        QChar Shifted;
    };

    void BuildLayout();
    void PlaceOnScreen();
    QPushButton *NewKey(const QString &AName, const QString &ACaption);
    void AddCharKey(QPushButton *AButton, QChar ANormal, QChar AShifted);
    void Relabel();
    void CharKeyClick(int AIndex);
    void SpaceKeyClick();
    void LatchClick();
    void btnCloseClick();
    // The character the key types in the current latch state.
    QChar KeyChar(const TCharKey &AKey) const;

    bool FCanCloseForm = false;
    QList<TCharKey> FCharKeys;
    QHash<QString, QPushButton *> FKeys;
    QPushButton *FShiftKey = nullptr;
    QPushButton *FCapsKey = nullptr;
    bool FDragging = false;
    QPoint FDragOffset;
};

// The keyboard while one exists, null otherwise.
extern QPointer<TTouchKeybdFmxForm> TouchKeybdFmxForm;

// Creates the keyboard, owned by AOwner's window, when none exists, then shows it without
// taking the focus. Returns the one keyboard.
TTouchKeybdFmxForm *ShowTouchKeyboard(QWidget *AOwner);
// Closes and frees the keyboard when one exists.
void HideTouchKeyboard();
