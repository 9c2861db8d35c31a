// The document window's services: roles come from whichever objects implement them, one role
// per object or several, and a role nobody installed answers with its do-nothing instance.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {
namespace docwindow_services_test {

struct TSoundsOnly : TDocWindowSounds {
    std::vector<int32_t> Played;
    void PlayEvent(int32_t Event) override { Played.push_back(Event); }
};
struct TDocumentsOnly : TDocWindowDocuments {
    int Closed = 0;
    void CloseDocument(TDoc&) override { ++Closed; }
};

std::set<std::string> InstalledNames(const TDocWindowServices& S) {
    std::set<std::string> Names;
    S.ForEach([&](const char* Name, const auto* Member) {
        if (Member) Names.insert(Name);
    });
    return Names;
}

TEST(DocWindowServices, UseInstallsTheRolesAnObjectImplementsAndNullsBecomeDefaults) {
    const TDocWindowServices Old = DocWindowServices();
    TRecordingHost Recording;
    TSoundsOnly Sounds;
    TDocWindowServices S;
    S.Use(Recording).Use(Sounds);
    EXPECT_EQ(InstalledNames(S), (std::set<std::string>{"Sounds", "Commands", "MouseTools",
                                                        "Status", "Desktop", "Documents"}));
    // The later object takes the role both implement.
    EXPECT_EQ(S.Sounds, &Sounds);
    EXPECT_EQ(S.Commands, &Recording);

    S.Keys = nullptr;
    SetDocWindowServices(S);
    EXPECT_EQ(DocWindowServices().Keys, &NoDocWindowRole<TDocWindowKeys>());
    EXPECT_EQ(DocWindowServices().Keys->HandleKey(0, 'A'), 0);
    EXPECT_EQ(DocWindowServices().Sounds, &Sounds);
    SetDocWindowServices(Old);
    EXPECT_EQ(InstalledNames(DocWindowServices()), InstalledNames(Old));
}

class DocWindowServicesFixture : public WindowFixture {};

// Closing a window reaches the open-document list and the sounds through their own roles,
// here two objects that know nothing of each other.
TEST_F(DocWindowServicesFixture, AWindowReachesEachRoleThroughItsOwnObject) {
    TDocForm& F = Open("abc");
    TSoundsOnly Sounds;
    TDocumentsOnly Documents;
    const TDocWindowServices Before = DocWindowServices();
    Host.Log.Calls.clear();
    SetDocWindowServices(TDocWindowServices{}.Use(Sounds).Use(Documents));
    F.FormClose();
    SetDocWindowServices(Before);
    EXPECT_EQ(Documents.Closed, 1);
    EXPECT_EQ(Sounds.Played, std::vector<int32_t>{2040}); // the close sound
    EXPECT_TRUE(Host.Log.Calls.empty()) << "the fixture's roles were not installed";
}

} // namespace docwindow_services_test
} // namespace mv::test
