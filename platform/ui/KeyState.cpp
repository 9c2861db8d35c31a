#include "platform/ui/KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <bitset>
#include <map>

#include "platform/base/Encoding.h"
#include "platform/system/Keyboard.h"
#include "platform/ui/Keys.h"

namespace mv::platform {

namespace {

struct TKeyStateTable {
    bool NumLock = true;
    std::bitset<256> Down;
};

TKeyStateTable& KeyStates() {
    static TKeyStateTable t;
    return t;
}

struct THotKeyRegistration {
    uint32_t Modifiers = 0;
    uint16_t Key = 0;
};

struct THotKeyTable {
    std::map<int32_t, THotKeyRegistration> ById;
    std::function<void(int32_t)> Handler;
    std::function<void()> RegisterEsc, UnregisterEsc;
};

THotKeyTable& HotKeys() {
    static THotKeyTable t;
    return t;
}

int InputBlockDepth = 0;

// The user's actions that a TUserInputBlock swallows (besides keys).
bool IsBlockedUserEvent(QObject* Watched, QEvent* E) {
    switch (E->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    case QEvent::Close:
        // Only the window manager's close button: the program may still close its own windows.
        return E->spontaneous() && Watched->isWidgetType();
    default:
        return false;
    }
}

// X11's modifier bit of Num Lock (Mod2) in the native modifiers of a key event.
constexpr uint32_t kNativeNumLockMask = 0x10;
// The keyboard group (the desktop's current layout) in a key event's native state.
constexpr uint32_t kNativeGroupShift = 13;
constexpr uint32_t kNativeGroupMask = 0x3;
// X11 key codes of the modifier keys whose side matters.
constexpr uint32_t kScanRightAlt = 108;
constexpr uint32_t kScanLeftAlt = 64;

class TKeyStateFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override {
        const auto type = E->type();
        if (type == QEvent::ApplicationDeactivate) {
            ClearKeyDownStates();
            return false;
        }
        if (InputBlockDepth > 0 && type == QEvent::ShortcutOverride) {
            // Accepting the override keeps menu shortcuts from running; the key press that
            // follows is swallowed below after the hot keys have seen it.
            E->accept();
            return true;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            if (InputBlockDepth > 0 && IsBlockedUserEvent(Watched, E)) {
                if (type == QEvent::Close) E->ignore();
                return true;
            }
            return false;
        }
        // A key event passes the application filter once for every object it is sent to;
        // only the first delivery (to a widget) counts.
        if (!Watched->isWidgetType()) return false;
        auto* ke = static_cast<QKeyEvent*>(E);
        const bool down = type == QEvent::KeyPress;
        const uint32_t mods = ke->modifiers().toInt();
        if (ke->nativeModifiers() != 0 || ke->nativeScanCode() != 0) {
            SetNumLockState(ke->nativeModifiers() & kNativeNumLockMask);
            // A layout switched on the desktop shows first in the keys typed with it.
            if (down)
                NoteKeyboardGroup(int((ke->nativeModifiers() >> kNativeGroupShift) & kNativeGroupMask));
        }
        uint16_t vk =
            VirtualKeyFromToolkitKey(ke->key(), mods & Qt::KeypadModifier, ke->nativeScanCode());
        if (ke->key() == Qt::Key_AltGr || ke->nativeScanCode() == kScanRightAlt)
            SetKeyDownState(VK_RMENU, down);
        else if (ke->key() == Qt::Key_Alt || ke->nativeScanCode() == kScanLeftAlt)
            SetKeyDownState(VK_LMENU, down);
        if (vk) SetKeyDownState(vk, down);
        if (!down || !vk || ke->isAutoRepeat()) return InputBlockDepth > 0;
        uint32_t m = 0;
        if (mods & Qt::AltModifier) m |= MOD_ALT;
        if (mods & Qt::ControlModifier) m |= MOD_CONTROL;
        if (mods & Qt::ShiftModifier) m |= MOD_SHIFT;
        return DispatchRegisteredHotKey(m, vk) || InputBlockDepth > 0;
    }
};

} // namespace

bool IsNumLockOn() {
    return KeyStates().NumLock;
}

bool IsKeyDown(uint16_t VirtualKey) {
    auto& t = KeyStates();
    if (VirtualKey > 255) return false;
    if (VirtualKey == VK_MENU) return t.Down[VK_MENU] || t.Down[VK_LMENU] || t.Down[VK_RMENU];
    return t.Down[VirtualKey];
}

uint32_t MouseButtonsDown() {
    if (!QGuiApplication::instance()) return 0;
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    return (b & Qt::LeftButton ? 1u : 0u) | (b & Qt::RightButton ? 2u : 0u) |
           (b & Qt::MiddleButton ? 4u : 0u);
}

void SetNumLockState(bool On) {
    KeyStates().NumLock = On;
}

void SetKeyDownState(uint16_t VirtualKey, bool Down) {
    if (VirtualKey <= 255) KeyStates().Down[VirtualKey] = Down;
}

void ClearKeyDownStates() {
    KeyStates().Down.reset();
}

std::string KeyNameInLayout(uint16_t VirtualKey, uint32_t Layout) {
    const uint32_t scan = ScanCodeFromVirtualKey(VirtualKey);
    if (scan == 0 || scan > 255) return {};
    const char32_t ch = KeyToChar(uint8_t(scan), false, Layout);
    if (ch < 32 || ch == 127 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
    // A character without case (the punctuation of most layouts' named keys) is its own
    // name: no need to set up the locale's case rules for it.
    const bool asciiLetter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (ch < 0x80 && !asciiLetter) return std::string(1, char(ch));
    WideString w;
    if (ch > 0xFFFF) {
        w += char16_t(0xD800 + ((ch - 0x10000) >> 10));
        w += char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
        w += char16_t(ch);
    }
    return WideToUtf8(WideUpperCase(w));
}

bool RegisterHotKey(int32_t Id, uint32_t Modifiers, uint16_t VirtualKey) {
    auto& t = HotKeys();
    if (t.ById.count(Id) || FindRegisteredHotKey(Modifiers, VirtualKey) != -1) return false;
    t.ById[Id] = THotKeyRegistration{Modifiers & 7, VirtualKey};
    return true;
}

bool UnregisterHotKey(int32_t Id) {
    return HotKeys().ById.erase(Id) != 0;
}

int32_t FindRegisteredHotKey(uint32_t Modifiers, uint16_t VirtualKey) {
    for (const auto& [id, r] : HotKeys().ById)
        if (r.Modifiers == (Modifiers & 7) && r.Key == VirtualKey) return id;
    return -1;
}

void SetHotKeyHandler(std::function<void(int32_t Id)> Handler) {
    HotKeys().Handler = std::move(Handler);
}

bool DispatchRegisteredHotKey(uint32_t Modifiers, uint16_t VirtualKey) {
    auto& t = HotKeys();
    if (!t.Handler) return false;
    const int32_t id = FindRegisteredHotKey(Modifiers, VirtualKey);
    if (id == -1) return false;
    // A copy: the handler may replace itself.
    auto handler = t.Handler;
    handler(id);
    return true;
}

void SetEscHotKeyHooks(std::function<void()> Register, std::function<void()> Unregister) {
    HotKeys().RegisterEsc = std::move(Register);
    HotKeys().UnregisterEsc = std::move(Unregister);
}

void RegisterEscHotKey() {
    if (auto hook = HotKeys().RegisterEsc) hook();
}

void UnregisterEscHotKey() {
    if (auto hook = HotKeys().UnregisterEsc) hook();
}

void InstallKeyStateFilter() {
    static QPointer<TKeyStateFilter> filter;
    if (filter || !qApp) return;
    filter = new TKeyStateFilter(qApp);
    qApp->installEventFilter(filter);
}

TUserInputBlock::TUserInputBlock() {
    ++InputBlockDepth;
}

TUserInputBlock::~TUserInputBlock() {
    --InputBlockDepth;
}

bool UserInputBlocked() {
    return InputBlockDepth > 0;
}

} // namespace mv::platform
