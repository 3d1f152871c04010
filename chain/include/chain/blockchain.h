// Blockchain: the authoritative ledger. One operator key, a chain of sealed
// blocks beginning with a deterministic signed genesis block, and a mempool
// of admitted transactions waiting to be sealed.
//
// No balance is stored: every figure is recomputed by replaying the chain.
// The ledger holds no lock; its host calls admission, block production and
// loading one at a time (queries may run together with each other).
//
// Addresses are compared as exact texts. A transaction whose sender or
// recipient is not a text (only a recipient can be, since a sender must
// sign) moves coins to or from no account that any text names: such a
// credit is counted by nobody's balance, while `circulating` still counts
// the mints and burns.
//
// Amounts: only integer and floating JSON numbers are amounts. Any other
// kind (text, null, boolean, list, object) is never "greater than zero", so
// admission refuses it with the amount message; met in a sealed chain it is
// malformed data (MalformedDataError).
#ifndef CHAIN_BLOCKCHAIN_H_
#define CHAIN_BLOCKCHAIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chain/address_map.h"
#include "chain/block.h"
#include "chain/history.h"
#include "chain/json.h"
#include "chain/round8.h"
#include "chain/transaction.h"
#include "chain/wallet.h"

namespace chain {

// The most threads that one validation uses.
inline constexpr unsigned kMaxValidationWorkers = 64;

// The threads that is_valid and load_chain use when not told: the number of
// cores the machine reports, at least 1 and at most kMaxValidationWorkers.
unsigned default_validation_workers();

class Blockchain {
 public:
  // Replayed state: unrounded balances and last nonces (exactly as the
  // transaction holds them) by address text.
  struct ReplayState {
    AddressMap<double> balances;
    AddressMap<Json> last_nonces;
  };

  // Holds `op` as the operator key and `ticks_per_block` (unchecked: zero and
  // negative counts are kept and mean no plain ticks), then builds the
  // genesis block. Fails only if the operator key cannot sign
  // (std::runtime_error from Wallet).
  explicit Blockchain(Wallet op, int64_t ticks_per_block = 5000);

  // Makes `chain` the single genesis block: index 0, prev_hash 64 "0", the
  // integer timestamp 0, no transactions, a proof of history seeded with
  // "vorinth-genesis" that records operator_address once, hashed and signed
  // by the operator. Deterministic for a given key. Called by the
  // constructor alone.
  void _genesis();

  // Replays every sealed transaction in chain order (the mempool never):
  // a mint credits its recipient; a burn debits its sender and sets the
  // sender's last nonce; any other kind debits the sender, then credits the
  // recipient, and sets the sender's last nonce. Dictionaries are read as
  // Transaction::from_dict reads them (missing nonce 0, missing kind
  // "transfer"). Throws MalformedDataError, naming the block and the key,
  // for a "transactions" that is not a list, an entry that is not an object
  // or lacks sender, recipient, amount or timestamp, or an amount that is
  // not a number. Only a chain that never passed validation can hold these.
  ReplayState _replay() const;

  // The replayed balance of `address`, round8'ed; 0.0 for an unknown
  // address. Fails as _replay does.
  double balance(std::string_view address) const;

  // The nonce that the next transfer or burn of `address` must carry: 0 when
  // it has sent nothing sealed, else its last sealed nonce with any fraction
  // dropped, plus 1; plus the number of mempool records it sent. Fails as
  // _replay does, and with MalformedDataError when the last sealed nonce
  // cannot be continued: not a number, NaN, infinite, or a result outside
  // the 64-bit range (only a loaded chain can hold such a nonce on a burn).
  int64_t next_nonce(std::string_view address) const;

  // Sealed mints less sealed burns, one running total in chain order,
  // round8'ed. The kind is read straight from each dictionary. Throws
  // MalformedDataError for a non-list "transactions", a non-object entry,
  // or a mint or burn whose amount is missing or not a number.
  double circulating() const;

  // Admission. Each returns the admitted transaction (now last in the
  // mempool) or throws LedgerError with a fixed message, changing nothing.
  //
  // add_transfer tests, in order: kind is "transfer" ("only transfers may be
  // submitted by clients"); neither sender nor recipient is "MINT" or "BURN"
  // ("clients cannot use system addresses"); amount > 0 ("amount must be
  // positive"); a non-empty text signature that verifies for sender over the
  // payload ("bad or missing signature"); balance left - the replayed
  // balance with the sender's pending amounts taken off one at a time in
  // mempool order - not below amount ("insufficient balance"); nonce equal
  // by value to the expected nonce ("wrong nonce (expected {n})").
  // The nonce test also requires what validation will require once the
  // transfer is sealed: its nonce equals the sender's previous nonce plus 1
  // (previous = last pending record, else last sealed nonce, taken as
  // stored). The two agree for every whole nonce; they part only after a
  // loaded chain's burn with a fractional or huge nonce, and then the
  // transfer is refused with the same message instead of sealing a chain
  // that could never be loaded again (a burn, whose nonce validation does
  // not test, moves the sequence on).
  // May also fail as next_nonce does (MalformedDataError).
  Transaction add_transfer(const Transaction& t);

  // Refuses an amount that is not > 0 ("mint must be positive"); else builds
  // a mint from MINT to `address` (any value, unexamined) with nonce 0, kind
  // "mint", `memo` and the current time, signs it with the operator key and
  // appends it. Reads neither chain nor mempool.
  Transaction operator_mint(const Json& address, const Json& amount, const Json& memo = Json(""));

  // Tests, in order: kind "burn" and recipient "BURN" ("not a burn");
  // amount > 0 ("burn must be positive"); a signature as for transfers
  // ("burn not signed by holder"); balance left not below amount ("not
  // enough coins to redeem"); nonce equal by value to the expected nonce
  // ("wrong nonce (expected {n})"). May also fail as next_nonce does.
  Transaction operator_burn(const Transaction& holder_tx);

  // Seals the whole mempool into a new block on the last one (proof of
  // history seeded with its poh_end_hash, `ticks` plain ticks, one event per
  // transaction id; timestamp read after the clock has run), appends it,
  // empties the mempool and returns it; nullopt, changing nothing, when the
  // mempool is empty. Throws MalformedDataError, changing nothing, when the
  // last block (of a loaded chain, where validation does not look at them)
  // has a poh_end_hash that is not text or an index that is not a number
  // with a successor (an integer below the 64-bit maximum, or a floating
  // number, which gets +1.0).
  std::optional<Block> produce_block();

  // Validates `chain` (the ledger's own chain when null or empty), walking
  // block by block and stopping at the first fault; returns the flag and
  // the message ("block {i}: ..." with i the position in the list, or
  // "valid: blocks, signatures, balances and PoH all check out"). A broken
  // rule is never thrown. Throws MalformedDataError, naming the block, for
  // malformed data met on the way: a transaction dictionary from_dict
  // refuses, a proof-of-history log that cannot be read, a "transactions"
  // that is not a list, an amount that is not a number where a balance
  // needs it, or a sender's previous nonce that is not a number where a
  // transfer's nonce is compared with it.
  // Computes the checks that need no running state (block hashes and
  // signatures, proof-of-history runs, transaction ids and signatures) on
  // default_validation_workers() threads, as is_valid(chain, workers) does.
  std::pair<bool, std::string> is_valid(const std::vector<Block>* chain = nullptr) const;

  // As is_valid(chain), with the independent checks computed ahead on
  // `workers` threads, the calling thread among them (at most
  // kMaxValidationWorkers); 0 or 1 validates on the calling thread alone,
  // each check as the walk reaches it. The walk itself stays sequential, so
  // the result, the message and any MalformedDataError are those of the
  // sequential walk for every chain: a check that fails on malformed data
  // is reported only if the walk reaches it. Work computed ahead stops
  // within one window (some tens of milliseconds of work) after the first
  // fault. Threads that cannot be started are done without.
  std::pair<bool, std::string> is_valid(const std::vector<Block>* chain, unsigned workers) const;

  // The ledger dictionary: symbol, operator_address, ticks, chain (each
  // block's dictionary, in order).
  Json to_dict() const;

  // Reads d["chain"], builds every block with Block::from_dict, validates the
  // list, and only then makes it the chain and empties the mempool. Other
  // members of `d` are ignored. Throws MalformedDataError when `d` is not an
  // object, has no "chain", its "chain" is not a list or is an empty list
  // ("ledger chain is empty": a ledger always keeps at least one block), a
  // block dictionary is refused, or validation meets malformed data; throws
  // LedgerError("refusing to load invalid chain: " + message) when validation
  // reports a fault. Any failure leaves chain and mempool unchanged.
  void load_chain(const Json& d);
  // As load_chain(d), which uses default_validation_workers(): the blocks
  // are built on `workers` threads (failing, as in order, with the first
  // block in the list that cannot be built) and validated with
  // is_valid(&built, workers).
  void load_chain(const Json& d, unsigned workers);

  Wallet operator_;  // the operator key ("operator" is a C++ keyword)
  std::string operator_address;
  int64_t ticks;
  std::vector<Block> chain;
  std::vector<Transaction> mempool;
};

}  // namespace chain

#endif  // CHAIN_BLOCKCHAIN_H_
