// Under node the unit tests take GoogleTest's shard variables and TMPDIR from the calling shell, so
// that tools/test.sh can run the shards side by side (the runtime starts with an environment of its
// own, and its process id is the same in every shard: each shard needs its own scratch folder).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ['GTEST_TOTAL_SHARDS', 'GTEST_SHARD_INDEX', 'TMPDIR'].forEach(function (name) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  });
});
