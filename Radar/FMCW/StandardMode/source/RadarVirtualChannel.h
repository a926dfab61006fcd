#pragma once
// Where a (tx, rx) pair lies among a frame's matrices: the frame holds one
// matrix per enabled rx within each enabled tx, tx-major.

#include <cstdint>

// 0-based antenna numbers; bit n of a mask enables antenna n. A pair whose
// tx is disabled, or that lies outside the antennas, gives 0.
int virtualChannelIndex(uint32_t txMask, uint32_t rxMask, int rxCount, int currentTx, int currentRx);
