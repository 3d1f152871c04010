// Block: the sealed unit of the chain, a plain record of twelve fields.
//
// Fields 1 to 10 make up the body, whose digest is the block's hash; the
// operator signs the UTF-8 bytes of the hash text. Values are held exactly as
// given (integer and floating numbers keep their kind), so a block rebuilt
// from its dictionary has byte for byte the body that was hashed.
// Transactions and log entries are held as plain JSON objects, not records.
//
// An aggregate: build it with designated initialisers, e.g.
//   Block b{.index = Json(0), .prev_hash = Json(std::string(64, '0')), ...};
// signature and hash may be left out and are then empty texts. Construction
// checks and converts nothing.
#ifndef CHAIN_BLOCK_H_
#define CHAIN_BLOCK_H_

#include <string>

#include "chain/json.h"

namespace chain {

struct Block {
  Json index;                 // 1: position in the chain, 0 for genesis
  Json prev_hash;             // 2: previous block's hash; 64 "0" in genesis
  Json timestamp;             // 3: sealing time; the integer 0 in genesis
  Json transactions;          // 4: list of transaction dictionaries
  Json producer;              // 5: address of the sealing operator key
  Json poh_seed;              // 6: seed of the block's clock run
  Json poh_ticks_before;      // 7: plain ticks before the first event
  Json poh_start_hash;        // 8: clock hash after those ticks
  Json poh_end_hash;          // 9: clock hash after the last event
  Json poh_log;               // 10: list of log entries
  Json signature = Json("");  // 11: operator's signature over the hash text
  Json hash = Json("");       // 12: compute_hash() at sealing

  // canonical_json of an object holding fields 1 to 10 under their own
  // names (keys sorted at every level). Never fails.
  std::string body() const;
  // sha256 of body(), 64 lower-case hex characters. Does not store it.
  // Never fails.
  std::string compute_hash() const;
  // The block dictionary: all twelve fields under their own names, in field
  // order, values copied unchanged; signature and hash are present even when
  // empty. Never fails.
  Json to_dict() const;
  // Builds a block from a block dictionary, taking every value unchanged.
  // Absent signature and hash are "". Throws MalformedDataError when `d` is
  // not an object, holds a key that is not a field name (named in the
  // message), or lacks one of fields 1 to 10 (the first missing in field
  // order is named). Values are not checked; validation judges them.
  static Block from_dict(const Json& d);
};

}  // namespace chain

#endif  // CHAIN_BLOCK_H_
