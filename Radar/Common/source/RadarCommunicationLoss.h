#pragma once
// Tells the SDK's reports of a board that no longer answers (unplugged,
// powered off, cable lost) from other failures. A mode that sees one raises
// DeviceCommunicationError at once, whichever call it was, so that the board
// is closed on the first failed call instead of leaving a dead board shown as
// connected.

#include <QdxResult.h>

#include <cstdint>

class Qdx;

namespace RadarCommunicationLoss
{
// The SDK's communication failure (0x11000) or communication loss (0x11002).
bool isLoss(uint32_t code);
// The same for a call that reports only the SDK's error text; false for null.
bool isLoss(Qdx& sdk, QdxError error);
} // namespace RadarCommunicationLoss
