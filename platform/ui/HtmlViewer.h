// A read-only viewer of local HTML pages with links between them: the help window's page. Links
// to other pages of the same folders open in the viewer (with a history to go back and forth);
// links to web addresses are handed to the caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace mv::platform {

class THtmlViewer : public TWinControl {
public:
    explicit THtmlViewer(TComponent* AOwner);
    ~THtmlViewer() override;

    // The folders relative page names are looked up in.
    void SetSearchFolders(const std::vector<std::string>& Folders);
    // Shows a page ("name.htm" or "name.htm#anchor"); false when it cannot be read.
    bool OpenPage(const std::string& Page);
    // The page shown, as "name.htm" or "name.htm#anchor" ("" before the first).
    std::string CurrentPage() const;
    std::string Title() const;
    // The link targets of the page shown, in document order.
    std::vector<std::string> Links() const;
    // Follows a link of the page as a click on it does.
    void FollowLink(const std::string& Target);
    bool CanGoBack() const;
    bool CanGoForward() const;
    void GoBack();
    void GoForward();

    // A page was shown (after OpenPage, a followed link or a step in the history).
    TNotifyEvent OnPageChange;
    // A link outside the pages (http, https, mailto) was followed.
    std::function<void(const std::string& Address)> OnExternalLink;
};

} // namespace mv::platform
