/*
 * Connects a Qt socket notifier for reading to a handler, both kept in TSocketWatchImpl; a
 * negative descriptor gets no notifier, and enabling it then has no effect.
 */
#include "platform/ui/SocketWatch.h"

#include <QSocketNotifier>

namespace mv::platform {

struct TSocketWatchImpl {
    std::unique_ptr<QSocketNotifier> Notifier;
    std::function<void()> Handler;
};

TSocketWatch::TSocketWatch(int Fd, std::function<void()> OnReadable)
    : FImpl(std::make_unique<TSocketWatchImpl>()) {
    FImpl->Handler = std::move(OnReadable);
    if (Fd < 0) return;
    FImpl->Notifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
    // The lambda holds the heap object, whose address stays the same, and the notifier is the
    // connection's context, so the connection ends with it.
    TSocketWatchImpl* Impl = FImpl.get();
    QObject::connect(Impl->Notifier.get(), &QSocketNotifier::activated, Impl->Notifier.get(),
                     [Impl] {
                         // A copy: the handler may destroy the watch.
                         auto Handler = Impl->Handler;
                         if (Handler) Handler();
                     });
}

TSocketWatch::~TSocketWatch() = default;

void TSocketWatch::SetEnabled(bool Value) {
    if (FImpl->Notifier) FImpl->Notifier->setEnabled(Value);
}

bool TSocketWatch::Enabled() const {
    return FImpl->Notifier && FImpl->Notifier->isEnabled();
}

} // namespace mv::platform
