// The opcode methods of the object commands (the operation door's table calls them).
#pragma once

namespace mv {

class TDoc;
struct TOpCall;

// Opcode 23: a TFormatObjectsRequest record and, optionally, a TFormatObjectsList record.
bool OpFormatPictures(TDoc& D, TOpCall& C);
// Opcode 54: the level byte (target 2^(Level + 1) colours).
bool OpReducePictureColors(TDoc& D, TOpCall& C);

} // namespace mv
