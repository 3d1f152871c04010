// Block: the sealed unit of the chain, a plain record of twelve fields.
//
// Fields 1 to 10 make up the body, whose digest is the block's hash; the
// operator signs the hash text. Values are held exactly as given (integer
// and floating numbers keep their kind), so a block rebuilt from its
// dictionary has byte for byte the body that was hashed.
#ifndef CHAIN_BLOCK_H_
#define CHAIN_BLOCK_H_

#include <string>

#include "chain/json.h"

namespace chain {

struct Block {
  Json index;             // 1
  Json prev_hash;         // 2
  Json timestamp;         // 3
  Json transactions;      // 4: list of transaction dictionaries
  Json producer;          // 5
  Json poh_seed;          // 6
  Json poh_ticks_before;  // 7
  Json poh_start_hash;    // 8
  Json poh_end_hash;      // 9
  Json poh_log;           // 10: list of log entries
  Json signature = Json("");  // 11
  Json hash = Json("");       // 12

  // canonical_json of an object of fields 1 to 10.
  std::string body() const;
  // sha256 of body(). Does not store it.
  std::string compute_hash() const;
  // The block dictionary: all twelve fields in field order.
  Json to_dict() const;
  // Builds a block from a block dictionary. Throws MalformedDataError when
  // `d` is not an object, holds a key that is not a field name, or lacks one
  // of fields 1 to 10 (naming the key). Absent signature and hash are "".
  static Block from_dict(const Json& d);
};

}  // namespace chain

#endif  // CHAIN_BLOCK_H_
