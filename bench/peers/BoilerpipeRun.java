// Peer for the whole-run benchmark: boilerpipe's ArticleExtractor on saved pages.
//   one page:  java -cp ... BoilerpipeRun <page.html>            (text on stdout)
//   batch:     java -cp ... BoilerpipeRun [--threads T] --batch <runs> <page.html>...  (pages/s on stdout)
//              T threads (default 1) take the runs x pages extractions from one shared queue.
// Built and run by boilerpipe_run.sh; boilerpipe itself comes from Debian (libboilerpipe-java).
import de.l3s.boilerpipe.extractors.ArticleExtractor;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

public class BoilerpipeRun {
  static String read(String path) throws Exception {
    return new String(Files.readAllBytes(Path.of(path)), StandardCharsets.UTF_8);
  }

  public static void main(String[] args) throws Exception {
    int threads = 1;
    if (args.length >= 2 && args[0].equals("--threads")) {
      threads = Integer.parseInt(args[1]);
      args = java.util.Arrays.copyOfRange(args, 2, args.length);
    }
    if (args.length >= 2 && args[0].equals("--batch")) {
      int runs = Integer.parseInt(args[1]);
      List<String> pages = new ArrayList<>();
      for (int i = 2; i < args.length; i++) pages.add(read(args[i]));
      int total = pages.size() * runs;
      AtomicInteger next = new AtomicInteger();
      AtomicInteger failed = new AtomicInteger();
      Runnable worker = () -> {
        for (int k; (k = next.getAndIncrement()) < total;) {
          try { ArticleExtractor.INSTANCE.getText(pages.get(k % pages.size())); } catch (Exception e) { failed.incrementAndGet(); }
        }
      };
      long start = System.nanoTime();
      List<Thread> pool = new ArrayList<>();
      for (int t = 0; t < threads; t++) { Thread th = new Thread(worker); th.start(); pool.add(th); }
      for (Thread th : pool) th.join();
      double secs = (System.nanoTime() - start) / 1e9;
      System.out.printf("boilerpipe batch: %d pages x %d runs on %d threads in %.2f s: %.1f pages/s (%d failed)%n",
          pages.size(), runs, threads, secs, total / secs, failed.get());
      return;
    }
    System.out.print(ArticleExtractor.INSTANCE.getText(read(args[0])));
  }
}
