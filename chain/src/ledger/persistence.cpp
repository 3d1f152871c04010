// The ledger dictionary: saving a ledger and loading a saved chain.
#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/errors.h"
#include "shared_texts.h"

namespace chain {

namespace {

Block build_block(const JsonArray& dicts, size_t i) {
  try {
    Block b = Block::from_dict(dicts[i]);
    ledger::share_event_texts(b);
    return b;
  } catch (const MalformedDataError& e) {
    throw MalformedDataError("block " + std::to_string(i) + ": " + e.what());
  }
}

// Every block of `dicts` built with Block::from_dict, on up to `workers`
// threads (the calling one among them). Fails as building them in order
// would: with the failure of the first block, in list order, that cannot be
// built.
std::vector<Block> build_blocks(const JsonArray& dicts, unsigned workers) {
  const size_t n = dicts.size();
  if (workers <= 1 || n < 2) {
    std::vector<Block> built;
    built.reserve(n);
    for (size_t i = 0; i < n; ++i) built.push_back(build_block(dicts, i));
    return built;
  }
  std::vector<Block> built(n);
  std::vector<std::exception_ptr> failures(n);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
      try {
        built[i] = build_block(dicts, i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  const unsigned threads = std::min(workers, kMaxValidationWorkers);
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);  // so that adding one never throws with threads running
  for (unsigned w = 1; w < threads; ++w) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others do the work
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& f : failures) {
    if (f) std::rethrow_exception(f);
  }
  return built;
}

}  // namespace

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

  std::vector<Block> built = build_blocks(list->as_array(), workers);
  std::pair<bool, std::string> verdict = is_valid(&built, workers);
  if (!verdict.first) throw LedgerError("refusing to load invalid chain: " + verdict.second);

  chain = std::move(built);
  mempool.clear();
}

}  // namespace chain
