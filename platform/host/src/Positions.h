#pragma once

// Index at which an entry goes into a list of `count` siblings: a position
// from 0 counts from the front, a negative one from the end (-1 appends,
// -2 goes before the last entry); out-of-range positions are clamped.
inline int insertionIndex(int position, int count)
{
    const int index = position < 0 ? count + 1 + position : position;
    return index < 0 ? 0 : (index > count ? count : index);
}
