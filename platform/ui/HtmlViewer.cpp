/*
 * Wraps a QTextBrowser as a windowed control that shows local HTML pages. The browser's own link
 * handling is switched off, so a click passes through FollowLink, which either hands the address
 * to OnExternalLink, scrolls within the page, or calls OpenPage. OpenPage checks the name before
 * the browser loads it. The browser holds the source, title and history, and the getters read them
 * from it on each call.
 */
#include "platform/ui/HtmlViewer.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

// The const_cast lets const queries such as Title and Links share this accessor with the methods
// that change the browser.
QTextBrowser* Browser(const THtmlViewer* V) {
    return WidgetAs<QTextBrowser>(const_cast<THtmlViewer*>(V));
}

std::string Utf8(const QString& S) {
    return S.toUtf8().toStdString();
}

} // namespace

THtmlViewer::THtmlViewer(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QTextBrowser>()) {
    QTextBrowser* B = Browser(this);
    B->resize(300, 200);
    // Links are followed here so that only pages of the search folders load in the viewer.
    B->setOpenLinks(false);
    B->setOpenExternalLinks(false);
    FColor = clWindow;
    SetTabStop(true);
    FImpl->Route(B->viewport());
    // B is also the context object, so both connections end when the browser is destroyed.
    QObject::connect(B, &QTextBrowser::anchorClicked, B,
                     [this](const QUrl& Url) { FollowLink(Utf8(Url.toString())); });
    // The history is up to date once it says so (after the new source is shown).
    QObject::connect(B, &QTextBrowser::historyChanged, B, [this] {
        if (OnPageChange) OnPageChange(this);
    });
}

THtmlViewer::~THtmlViewer() = default;

void THtmlViewer::SetSearchFolders(const std::vector<std::string>& Folders) {
    QStringList Paths;
    for (const std::string& F : Folders)
        Paths << QString::fromStdString(F);
    Browser(this)->setSearchPaths(Paths);
}

bool THtmlViewer::OpenPage(const std::string& Page) {
    QTextBrowser* B = Browser(this);
    const QUrl Url(QString::fromStdString(Page));
    // Only relative page names: a page never reaches a file outside the search folders.
    if (!Url.isRelative() || Url.path().isEmpty() || Url.path().contains(u'/') ||
        Url.path().startsWith(u'.'))
        return false;
    B->setSource(Url, QTextDocument::HtmlResource);
    // An empty document after loading counts as failure, so a page that exists but has no content
    // gives false too.
    return !B->document()->isEmpty();
}

std::string THtmlViewer::CurrentPage() const {
    return Utf8(Browser(this)->source().toString());
}

std::string THtmlViewer::Title() const {
    return Utf8(Browser(this)->documentTitle());
}

std::vector<std::string> THtmlViewer::Links() const {
    std::vector<std::string> Out;
    const QTextDocument* D = Browser(this)->document();
    // Text inside one link may be split into several fragments by a format change, such as a bold
    // word. Comparing with the last entry merges these; targets a, a, b, a give a, b, a.
    for (QTextBlock Block = D->begin(); Block.isValid(); Block = Block.next())
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextCharFormat F = It.fragment().charFormat();
            if (F.isAnchor() && !F.anchorHref().isEmpty()) {
                const std::string Href = Utf8(F.anchorHref());
                if (Out.empty() || Out.back() != Href) Out.push_back(Href);
            }
        }
    return Out;
}

void THtmlViewer::FollowLink(const std::string& Target) {
    const QUrl Url(QString::fromStdString(Target));
    const QString Scheme = Url.scheme().toLower();
    if (Scheme == u"http" || Scheme == u"https" || Scheme == u"mailto") {
        if (OnExternalLink) OnExternalLink(Target);
        return;
    }
    // Any other scheme, such as file, is dropped without a callback.
    if (!Url.scheme().isEmpty()) return;
    QTextBrowser* B = Browser(this);
    // A bare "#anchor" stays on the current page; OpenPage would refuse it because its path is
    // empty.
    if (Url.path().isEmpty()) {
        if (Url.hasFragment()) B->scrollToAnchor(Url.fragment());
        return;
    }
    OpenPage(Target);
}

bool THtmlViewer::CanGoBack() const {
    return Browser(this)->isBackwardAvailable();
}
bool THtmlViewer::CanGoForward() const {
    return Browser(this)->isForwardAvailable();
}
void THtmlViewer::GoBack() {
    Browser(this)->backward();
}
void THtmlViewer::GoForward() {
    Browser(this)->forward();
}

} // namespace mv::platform
