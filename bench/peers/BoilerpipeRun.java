// Peer for the whole-run benchmark: boilerpipe's ArticleExtractor on saved pages.
//   one page:  java -cp ... BoilerpipeRun <page.html>            (text on stdout)
//   batch:     java -cp ... BoilerpipeRun --batch <runs> <page.html>...  (pages/s on stdout)
// Built and run by boilerpipe_run.sh; boilerpipe itself comes from Debian (libboilerpipe-java).
import de.l3s.boilerpipe.extractors.ArticleExtractor;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

public class BoilerpipeRun {
  static String read(String path) throws Exception {
    return new String(Files.readAllBytes(Path.of(path)), StandardCharsets.UTF_8);
  }

  public static void main(String[] args) throws Exception {
    if (args.length >= 2 && args[0].equals("--batch")) {
      int runs = Integer.parseInt(args[1]);
      List<String> pages = new ArrayList<>();
      for (int i = 2; i < args.length; i++) pages.add(read(args[i]));
      int failed = 0;
      long start = System.nanoTime();
      for (int r = 0; r < runs; r++)
        for (String html : pages) {
          try { ArticleExtractor.INSTANCE.getText(html); } catch (Exception e) { failed++; }
        }
      double secs = (System.nanoTime() - start) / 1e9;
      System.out.printf("boilerpipe batch: %d pages x %d runs in %.2f s: %.1f pages/s (%d failed)%n",
          pages.size(), runs, secs, pages.size() * runs / secs, failed);
      return;
    }
    System.out.print(ArticleExtractor.INSTANCE.getText(read(args[0])));
  }
}
