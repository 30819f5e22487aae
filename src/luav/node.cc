/*
 * Copies a parsed Value tree into an owning Node tree, recursing through list items and map
 * members.
 */
#include "luav/node.h"

namespace kv::luav {

Node ToNode(const Value& value) {
  switch (value.kind()) {
    case Kind::kAbsent:
      return Node();
    case Kind::kBoolean:
      return Node(value.boolean());
    case Kind::kNumber:
      return Node(value.number());
    case Kind::kString:
      return Node(value.string());
    case Kind::kList: {
      Node::List list;
      list.reserve(value.size());
      for (Value item : value.items()) list.push_back(ToNode(item));
      return Node(std::move(list));
    }
    case Kind::kMap: {
      Node::Map map;
      // emplace_hint at the end costs constant time per entry when members arrive in ascending key
      // order; members out of order still land in the right place.
      for (const Member& member : value.members()) {
        map.emplace_hint(map.end(), std::string(member.key), ToNode(member.value));
      }
      return Node(std::move(map));
    }
  }
  // Reached only for a kind the switch does not list; yields absent.
  return Node();
}

}  // namespace kv::luav
