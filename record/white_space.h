// The log's white space: what separates its fields. Every other byte, 0x80 to 0xFF
// and the other control bytes among them, belongs to a field.
#pragma once

namespace logvalues {

// Space, tab, line feed, vertical tab, form feed and carriage return. Internal
// linkage: the AVX2 finder includes this too, and a shared inline copy built for
// AVX2 could be the one that code for the floor calls.
static constexpr bool IsWhite(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace logvalues
