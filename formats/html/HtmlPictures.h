// The picture files of a web page as the web-page dialog sets them up: each picture of the
// document with the file name and the format (PNG, GIF or JPEG) it is written in, its files
// made on demand, and the choice the HTML writer takes while the dialog lives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TDoc;
class TDocObject;

// The formats of a picture file, in the order of the dialog's lists.
enum THtmlPictureFormat : int { hpfPng = 0, hpfGif = 1, hpfJpg = 2, hpfOptimal = 3 };
inline constexpr std::array<std::string_view, 3> HtmlPictureExts = {".png", ".gif", ".jpg"};

class TImageInfo {
public:
    TImageInfo(TDocObject& Object, std::string Stem) : FObject(Object), FStem(std::move(Stem)) {}

    TDocObject& Object() const { return FObject; }
    // The file's bytes in a format (made on first use; empty when the picture gives none).
    const std::vector<uint8_t>& Data(int Format);
    // Chooses a format (hpfPng..hpfJpg), or with hpfOptimal the smallest file: PNG first, GIF
    // when smaller and the picture has at most 256 colours, JPEG when smaller still.
    void Choose(int Format);
    int Format() const { return FFormat; }
    // The file's name without extension ("Img00001") and with it.
    const std::string& Stem() const { return FStem; }
    void SetStem(std::string Stem) { FStem = std::move(Stem); }
    std::string FileName() const { return FStem + std::string(HtmlPictureExts[size_t(FFormat)]); }
    // The chosen file's size in bytes.
    int64_t FileSize() { return int64_t(Data(FFormat).size()); }
    // At most 256 colours (known once the PNG is made: a palette or a grey PNG of 8 bits).
    bool FewColors();

private:
    TDocObject& FObject;
    std::string FStem;
    int FFormat = hpfPng;
    std::array<std::vector<uint8_t>, 3> FData;
    std::array<bool, 3> FMade{};
};

using THtmlPictures = std::vector<std::unique_ptr<TImageInfo>>;

// "Img" and the number with leading zeros to five digits.
std::string HtmlPictureStem(int32_t Number);

// The pictures of the document in document order (a list paragraph's picture bullet before
// its text), each object once, named from Next on (the
// number rises and wraps from 99999 to 1); with SkipTaken, a name for which a ".png", ".gif" or
// ".jpg" file exists in Folder is passed over. Next ends as the number after the last name.
THtmlPictures CollectHtmlPictures(TDoc& Doc, int32_t& Next, const std::string& Folder,
                                  bool SkipTaken);

// Gives another picture of the list that has Picture's name (compared without regard to case)
// fresh names from Next until its name is unique in the list.
void MakeHtmlPictureNamesUnique(THtmlPictures& Pictures, const TImageInfo& Picture,
                                int32_t& Next);

// While a scope lives the HTML writer writes the pictures of its list under their names and
// in their chosen formats.
class THtmlPictureScope {
public:
    explicit THtmlPictureScope(THtmlPictures& Pictures);
    ~THtmlPictureScope();
    THtmlPictureScope(const THtmlPictureScope&) = delete;
    THtmlPictureScope& operator=(const THtmlPictureScope&) = delete;

private:
    THtmlPictures* FPrevious;
};

// The picture of the scope in force for an object; null when none is.
TImageInfo* HtmlPictureChoice(const TDocObject& Object);

} // namespace mv
