#include "platform/ui/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <utility>

namespace mv::platform {

namespace {

// Counts the clipboard's changes; connected once to the toolkit's change signal.
struct TChangeCounter {
    uint32_t Count = 0;
    bool Connected = false;
    const QMimeData* Ours = nullptr; // the data object last set by us
    std::function<void()> Handler;   // told of every change
};

TChangeCounter& Counter() {
    static TChangeCounter C;
    return C;
}

QClipboard* SystemClipboard() {
    if (!QGuiApplication::instance()) return nullptr;
    QClipboard* Cb = QGuiApplication::clipboard();
    TChangeCounter& C = Counter();
    if (Cb && !C.Connected) {
        C.Connected = true;
        QObject::connect(Cb, &QClipboard::dataChanged, [] {
            ++Counter().Count;
            // A copy: the handler may replace itself while it runs.
            if (std::function<void()> H = Counter().Handler) H();
        });
    }
    return Cb;
}

} // namespace

bool SetClipboardItems(const std::vector<TClipboardItem>& Items) {
    QClipboard* Cb = SystemClipboard();
    if (!Cb) return false;
    if (Items.empty()) {
        Cb->clear();
        Counter().Ours = nullptr;
        return true;
    }
    auto* Data = new QMimeData; // the clipboard takes ownership
    for (const TClipboardItem& I : Items)
        Data->setData(
            QString::fromStdString(I.Mime),
            QByteArray(reinterpret_cast<const char*>(I.Data.data()), qsizetype(I.Data.size())));
    Cb->setMimeData(Data);
    Counter().Ours = Data;
    return true;
}

void ClearClipboard() {
    QClipboard* Cb = SystemClipboard();
    if (Cb && OwnsClipboard()) {
        Cb->clear();
        Counter().Ours = nullptr;
    }
}

std::vector<std::string> ClipboardFormats() {
    std::vector<std::string> Out;
    QClipboard* Cb = SystemClipboard();
    if (!Cb) return Out;
    const QMimeData* Data = Cb->mimeData();
    if (!Data) return Out;
    for (const QString& F : Data->formats())
        Out.push_back(F.toStdString());
    return Out;
}

bool GetClipboardData(const std::string& Mime, std::vector<uint8_t>& Out) {
    Out.clear();
    QClipboard* Cb = SystemClipboard();
    if (!Cb) return false;
    const QMimeData* Data = Cb->mimeData();
    const QString Name = QString::fromStdString(Mime);
    if (!Data || !Data->hasFormat(Name)) return false;
    const QByteArray Bytes = Data->data(Name);
    Out.assign(reinterpret_cast<const uint8_t*>(Bytes.constData()),
               reinterpret_cast<const uint8_t*>(Bytes.constData()) + Bytes.size());
    return true;
}

bool OwnsClipboard() {
    QClipboard* Cb = SystemClipboard();
    if (!Cb || !Counter().Ours) return false;
    if (Cb->ownsClipboard()) return true;
    // Platforms without ownership (the offscreen one): the data object is still ours.
    return Cb->mimeData() == Counter().Ours;
}

uint32_t ClipboardChangeCount() {
    SystemClipboard();
    return Counter().Count;
}

void SetClipboardChangeHandler(std::function<void()> Handler) {
    Counter().Handler = std::move(Handler);
    // Connects the change signal when the clipboard exists already.
    SystemClipboard();
}

} // namespace mv::platform
