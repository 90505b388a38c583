function [E, N, P, err, out] = ref_merge_scan (E, N, P, minNodes, quota, criterion, compared)
  % The scan the three merges share: the rows in order, the stop tests before
  % each row (MIN_NODES against the running count, then the quota), both roots
  % written back, then CRITERION (N, E, a, b, i) on two distinct 1-based roots
  % and the zero-based row. It returns 'unite', 'pass', or the text of an error
  % that ends the call, with the text printed before it. A scan that runs
  % first refuses a NaN in the sizes or in the columns COMPARED (1-based).
  err = '';
  out = '';
  count = rows (N);
  if rows (E) > 0 && ! (minNodes >= count || 1 > quota)
    for c = unique ([2, compared])
      r = find (isnan (N(:, c)), 1);
      if ! isempty (r)
        err = sprintf ('NODES(%d,%d) is NaN, in a column the merge compares !', r, c);
        return;
      end
    end
  end
  for i = 0:rows (E) - 1
    if minNodes >= count || 1 > quota
      break;
    end
    [P, p] = ref_findRoot (P, ref_index (E(i + 1, 1)));
    [P, q] = ref_findRoot (P, ref_index (E(i + 1, 2)));
    E(i + 1, 1) = p + 1;
    E(i + 1, 2) = q + 1;
    if p == q
      continue;
    end
    [verdict, out] = criterion (N, E, p + 1, q + 1, i);
    if strcmp (verdict, 'pass')
      continue;
    elseif ! strcmp (verdict, 'unite')
      err = verdict;
      return;
    end
    [E, N, P, err] = ref_uniteRoots (p, q, i, E, N, P);
    if ! isempty (err)
      return;
    end
    count -= 1;
    quota = quota - 1.0;
  end
end
