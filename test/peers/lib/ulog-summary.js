// Prints what an independent ULog reader finds in a log: for every subscription its series
// prefix (topic, or topic[multi id] beyond the first instance) and its number of data messages,
// as one JSON object. Usage: node lib/ulog-summary.js FILE
"use strict";

const { ULog } = require("@foxglove/ulog");
const { FileReader } = require("@foxglove/ulog/node");

async function main() {
  const ulog = new ULog(new FileReader(process.argv[2]));
  await ulog.open();
  const counts = ulog.dataMessageCounts();
  const topics = {};
  for (const [msgId, subscription] of ulog.subscriptions) {
    const prefix = subscription.multiId === 0 ? subscription.name : `${subscription.name}[${subscription.multiId}]`;
    topics[prefix] = (topics[prefix] ?? 0) + (counts.get(msgId) ?? 0);
  }
  process.stdout.write(JSON.stringify({ topics, messages: ulog.messageCount() }) + "\n");
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
