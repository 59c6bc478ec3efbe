// Suggestions for a mistyped method or property name: the names a user most
// likely meant, English or Russian.
#pragma once

#include <string>
#include <vector>

namespace addinhost {

// Letters folded to lower case, Latin and Cyrillic (with Ё), so "closereceipt"
// and "закрытьчек" match their names.
std::u16string foldCase(const std::u16string& s);

// Edit distance (insertions, deletions, substitutions) of the folded names.
size_t editDistance(const std::u16string& a, const std::u16string& b);

// The candidates `name` most likely means, at most `limit`: those equal to it
// but for letter case first, then the nearest by edit distance, within a
// third of the name's length (at least 2). Empty when none is near.
std::vector<std::u16string> closestNames(const std::u16string& name, const std::vector<std::u16string>& candidates,
                                         size_t limit = 3);

// The platform's type name of the objects of a component attached under
// `attached` that registers as `extension`: "AddIn.<attached>.<extension>".
std::u16string objectTypeName(const std::u16string& attached, const std::u16string& extension);

// Whether the platform finds the type `typeName` (as a script passes it to
// Новый) among a component attached under each of `attached`. Type names
// are matched without regard to letter case, as the platform's names are.
bool resolvesObjectType(const std::u16string& typeName, const std::vector<std::u16string>& attached,
                        const std::u16string& extension);

// What the platform says of a type it does not find.
extern const char kTypeUndefined[];

}  // namespace addinhost
