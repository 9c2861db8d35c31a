// Linked pictures after loading: the program keeps no INCLUDEPICTURE links. Each such field
// becomes its plain picture, loaded from the linked file or downloaded over HTTP when the
// picture the file held is only a blank placeholder; HYPERLINK targets of pasted web pages
// are made absolute. The load runs ResolveLinkedPictures as one of its fix-ups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/HttpDownload.h"

namespace mv {

class TDoc;
class TDocObject;
class TDocPicture;
class TField;
struct TDocLoadState;

// The parts of an address.
struct TAddressParts {
    std::string Scheme; // lower case; empty for a plain path
    std::string Host;
    std::string Path; // after the host and its "/"; the whole address for a plain path
};

// A field code's arguments: blanks outside double quotes separate them, quotes and escaping
// backslashes go, the keyword is dropped.
std::vector<std::string> SplitFieldArguments(std::string_view Code);

// Resolves Link against Base (an absolute address; empty for none) and gives the parts of the
// result. A link with a scheme of its own stays as it is.
void ResolveAddress(const std::string& Base, const std::string& Link, TAddressParts& Parts,
                    std::string& Address);

// True when the object's picture is white outside its middle third (rows below height / 3 and
// above 2 x height / 3): the placeholder a writer puts in for a picture it did not hold.
bool IsBlankPicture(TDocObject& Object);

// Removes the field's marks and the field, leaving its result in place (outside the undo
// history).
void UnlinkField(TDoc& Doc, TField* Field);

// A picture of the document made from a picture file (the kind found from the content, else
// from the name, else every kind tried), not inserted anywhere and not in the object list;
// null when the file is no readable picture.
std::unique_ptr<TDocPicture> MakePictureFromFile(TDoc& Doc, const std::string& FileName);

// The downloads of linked pictures: limits and the caller's side (tests lower the limits).
platform::THttpDownloadParams& LinkedPictureDownloadParams();

// The fix-up: every INCLUDEPICTURE field, last to first, becomes its picture; HYPERLINK
// targets resolve against the clipboard's base address when there is one. Each address is
// downloaded at most once per call.
void ResolveLinkedPictures(TDocLoadState& State);

} // namespace mv
