// The ledger dictionary: saving a ledger and loading a saved chain.
#include <string>
#include <utility>
#include <vector>

#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/errors.h"

namespace chain {

Json Blockchain::to_dict() const {
  JsonArray blocks;
  blocks.reserve(chain.size());
  for (const Block& b : chain) blocks.push_back(b.to_dict());
  JsonObject d;
  d.reserve(4);
  d.append_unique("symbol", Json(SYMBOL));
  d.append_unique("operator_address", Json(operator_address));
  d.append_unique("ticks", Json(ticks));
  d.append_unique("chain", Json(std::move(blocks)));
  return Json(std::move(d));
}

void Blockchain::load_chain(const Json& d) { load_chain(d, default_validation_workers()); }

void Blockchain::load_chain(const Json& d, unsigned workers) {
  if (!d.is_object()) throw MalformedDataError("ledger dictionary is not an object");
  const Json* list = d.find("chain");
  if (list == nullptr) throw MalformedDataError("ledger dictionary has no \"chain\"");
  if (!list->is_array()) throw MalformedDataError("ledger \"chain\" is not a list");
  // A ledger always keeps at least its first block, which production builds
  // on; an empty chain is malformed rather than "the ledger's own chain".
  if (list->as_array().empty()) throw MalformedDataError("ledger chain is empty");

  std::vector<Block> built;
  built.reserve(list->as_array().size());
  const JsonArray& dicts = list->as_array();
  for (size_t i = 0; i < dicts.size(); ++i) {
    try {
      built.push_back(Block::from_dict(dicts[i]));
    } catch (const MalformedDataError& e) {
      throw MalformedDataError("block " + std::to_string(i) + ": " + e.what());
    }
  }

  std::pair<bool, std::string> verdict = is_valid(&built, workers);
  if (!verdict.first) throw LedgerError("refusing to load invalid chain: " + verdict.second);

  chain = std::move(built);
  mempool.clear();
}

}  // namespace chain
