// Runs unfluff (the benchmark peer) on one saved page, or in batch.
//   NODE_PATH=/tmp/peers/node_modules node bench/peers/unfluff_run.js <page.html>
//   NODE_PATH=/tmp/peers/node_modules node bench/peers/unfluff_run.js --batch <runs> <page.html>...
// Benchmark only, never a dependency of the program. The peer comes from npm, installed
// in a scratch folder outside the repository:
//   mkdir -p /tmp/peers && cd /tmp/peers && npm install unfluff
const fs = require("fs");
const extractor = require("unfluff");

const args = process.argv.slice(2);
if (args[0] === "--batch") {
  const runs = parseInt(args[1], 10);
  const pages = args.slice(2).map((p) => fs.readFileSync(p, "utf8"));
  let failed = 0;
  const start = process.hrtime.bigint();
  for (let r = 0; r < runs; r++)
    for (const html of pages) {
      try { extractor(html).text; } catch (e) { failed++; }
    }
  const secs = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`unfluff batch: ${pages.length} pages x ${runs} runs in ${secs.toFixed(2)} s: ` +
              `${((pages.length * runs) / secs).toFixed(1)} pages/s (${failed} failed)`);
} else {
  process.stdout.write(extractor(fs.readFileSync(args[0], "utf8")).text || "");
}
